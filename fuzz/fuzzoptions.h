// What the options fuzzers share: command lines of a tool's options built
// from the fuzzer's bytes, the tool run in the process, and the checks that
// hold for every tool whatever its values.
//
// A value is one a user might type: in range, at and past the ends, blanks
// around it, empty, malformed, huge, an option's name, or any short bytes.
// Any value but a file's is joined to its option by "=" when it may look
// like an option, so no fuzzed text is ever read as an option of its own;
// files are only the fuzzer's folder's, so nothing is written elsewhere.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzzsupport.h"

namespace pravex::fuzz {

inline constexpr int kStatusAnswer = 0, kStatusFile = 1, kStatusUsage = 2, kStatusNone = 3;

enum class ValueKind {
    Probability,  // 0 to 1
    Whole,        // a count or a size; `small` is its top for valid values
    Word,         // one of `words`
    InFile,       // a file the run reads: `file` in the folder, or a missing one
    OutFile,      // a file the run writes: `file` in the folder
    Flag,         // no value
};

struct OptionSpec {
    const char* name;
    ValueKind kind;
    int small = 0;
    std::vector<const char*> words = {};
    const char* file = nullptr;
};

// A value of the option's kind, mostly sensible, sometimes anything.
inline std::string FuzzedValue(FuzzedDataProvider& f, const OptionSpec& o)
{
    static const char* const kOdd[] = {
        "",     " ",    "-0",   "0",    "1",     "-1",   "nan",  "inf",   "1e-320", "0x1p-3", "1e308", "0.5.1",
        ".5",   "5.",   "1e3",  "+1",   " 7 ",   "\t3",  "0,5",  "abc",   "--help", "-o",     "--",    "1000001",
        "2147483648", "9223372036854775807", "99999999999999999999999", "0.99999999999999999", "1e-12", "4294967297"};
    const bool file = o.kind == ValueKind::InFile || o.kind == ValueKind::OutFile;
    if (file && f.ConsumeIntegralInRange(0, 15) == 0) return "";  // never a fuzzed name: it could be anywhere
    switch (file ? 2 : f.ConsumeIntegralInRange(0, 9)) {
    case 0: return kOdd[f.ConsumeIntegralInRange<std::size_t>(0, std::size(kOdd) - 1)];
    case 1: return f.ConsumeRandomLengthString(12);
    default: break;
    }
    switch (o.kind) {
    case ValueKind::Probability:
        return f.ConsumeBool() ? "0." + std::to_string(f.ConsumeIntegralInRange(0, 999)) : f.PickValueInArray({"0", "1"});
    case ValueKind::Whole: return std::to_string(f.ConsumeIntegralInRange(0, o.small + 1));
    case ValueKind::Word: return o.words[f.ConsumeIntegralInRange<std::size_t>(0, o.words.size() - 1)];
    case ValueKind::InFile: return Folder().File(f.ConsumeIntegralInRange(0, 7) == 0 ? "missing.csv" : o.file);
    case ValueKind::OutFile: return Folder().File(o.file);
    case ValueKind::Flag: break;
    }
    return "";
}

// The words of one option and its value.
inline void AddOption(FuzzedDataProvider& f, const OptionSpec& o, std::vector<std::string>& words)
{
    if (o.kind == ValueKind::Flag) {
        words.emplace_back(o.name);
        return;
    }
    const std::string value = FuzzedValue(f, o);
    const bool file = o.kind == ValueKind::InFile || o.kind == ValueKind::OutFile;
    const bool shortName = std::string(o.name).size() == 2;  // "-o=x" would be the file "=x"
    if (file && (shortName || f.ConsumeBool())) {
        words.emplace_back(o.name);
        words.push_back(value);
    } else if (!file && !shortName && (f.ConsumeBool() || value.empty() || value[0] != '-') && f.ConsumeBool()) {
        words.emplace_back(o.name);
        words.push_back(value);
    } else {
        words.push_back(std::string(o.name) + "=" + value);
    }
}

// A command line that runs, for the fuzzed options to change: each option
// with its value, nullptr for a flag, "@name" for the folder's file.
using BaseLine = std::vector<std::pair<const char*, const char*>>;

// A command line: now and then --help, --version or a word the tool does not
// know; otherwise options picked from `options`, often over one of `bases`,
// whose value the fuzzed one mostly replaces (and sometimes repeats).
inline std::vector<std::string> FuzzedWords(FuzzedDataProvider& f, const std::vector<OptionSpec>& options,
                                            const std::vector<BaseLine>& bases)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;  // an option and its words
    if (!bases.empty() && f.ConsumeBool()) {
        for (const auto& [name, value] : bases[f.ConsumeIntegralInRange<std::size_t>(0, bases.size() - 1)]) {
            const std::string given = value == nullptr ? "" : value[0] == '@' ? Folder().File(value + 1) : value;
            entries.push_back({name, {value == nullptr ? std::string(name) : std::string(name) + "=" + given}});
        }
    }
    const int count = f.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < count && f.remaining_bytes() > 0; ++i) {
        switch (f.ConsumeIntegralInRange(0, 40)) {
        case 0: entries.push_back({"", {f.PickValueInArray({"--help", "--version", "-h"})}}); continue;
        case 1: entries.push_back({"", {f.PickValueInArray({"--bogus", "-x", "--", "--sens", "stray"})}}); continue;
        default: break;
        }
        const OptionSpec& o = options[f.ConsumeIntegralInRange<std::size_t>(0, options.size() - 1)];
        std::vector<std::string> words;
        AddOption(f, o, words);
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == o.name; });
        if (same != entries.end() && f.ConsumeIntegralInRange(0, 7) != 0)
            same->second = words;
        else
            entries.push_back({o.name, words});
    }
    std::vector<std::string> words;
    for (const auto& e : entries) words.insert(words.end(), e.second.begin(), e.second.end());
    return words;
}

inline bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

inline bool Names(const std::vector<std::string>& words, const std::string& option)
{
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) {
        return w == option || w.rfind(option + "=", 0) == 0;
    });
}

// What holds of every run: a known status; a refused line said on
// standard error after the program's name and nothing on standard output; an
// answer (0, or 3: none meets) that ran written whole, to -o when named.
inline void CheckRun(const char* program, const std::vector<std::string>& words, const Captured& r, bool ran)
{
    const std::string name = std::string(program) + ": ";
    Require(r.status >= kStatusAnswer && r.status <= kStatusNone, "an unknown exit status");
    if (r.status == kStatusUsage || r.status == kStatusFile) {
        Require(r.err.rfind(name, 0) == 0 && EndsWith(r.err, "\n"), "a refusal not said as program: message");
        Require(r.out.empty(), "a refused line wrote to standard output");
        return;
    }
    const bool asked = Names(words, "--help") || Names(words, "-h") || Names(words, "--version");
    if (asked) return;  // what CLI11 writes
    if (!ran) {
        Require(r.status == kStatusAnswer && r.out.empty(), "a run stopped after its options wrote an answer");
        return;
    }
    const bool toFile = Names(words, "-o") || Names(words, "--output");
    Require(toFile ? r.out.empty() : !r.out.empty() && EndsWith(r.out, "\n"),
            "the answer is not written whole where it belongs");
}

// The words with every --threads dropped and "--threads=N" first.
inline std::vector<std::string> WithThreads(std::vector<std::string> words, int threads)
{
    for (std::size_t i = 0; i < words.size();) {
        if (words[i].rfind("--threads=", 0) == 0) {
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (words[i] == "--threads" && i + 1 < words.size()) {
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        } else {
            ++i;
        }
    }
    words.insert(words.begin(), "--threads=" + std::to_string(threads));  // before any "--"
    return words;
}

}  // namespace pravex::fuzz

namespace pravex::fuzz {

// The run on its words, then, when it ran to an answer, again on one or
// three threads: the answer is the same on any number (standard output, or
// the -o file `output`).
template <class Run>
void CheckAnswerOnThreads(const char* program, const std::vector<std::string>& words, const Captured& r, bool ran,
                          const std::string& output, bool threads1, Run run)
{
    if (!ran || (r.status != kStatusAnswer && r.status != kStatusNone)) return;
    const bool toFile = Names(words, "-o") || Names(words, "--output");
    const std::string first = toFile ? ReadBytes(output) : r.out;
    const Captured again = RunCaptured(program, WithThreads(words, threads1 ? 1 : 3), run);
    Require(again.status == r.status, "the exit status depends on the threads");
    Require((toFile ? ReadBytes(output) : again.out) == first, "the answer depends on the threads");
}

// One command line from the fuzzer's bytes run in the process and checked:
// what every run must say, and an answer the same on other threads (the -o
// file "out.txt" of the fuzzer's folder). `ran` is set by `run` when the
// tool went on to its answer; such runs are counted in `answered`.
template <class Run>
void CheckCommandLine(FuzzedDataProvider& f, const char* program, const std::vector<OptionSpec>& options,
                      const std::vector<BaseLine>& bases, const bool& ran, Tally& answered, Run run)
{
    const std::vector<std::string> words = FuzzedWords(f, options, bases);
    const Captured r = RunCaptured(program, words, run);
    const bool wentOn = ran;
    CheckRun(program, words, r, wentOn);
    CheckAnswerOnThreads(program, words, r, wentOn, Folder().File("out.txt"), f.ConsumeBool(), run);
    if (wentOn) answered.Add();
}

}  // namespace pravex::fuzz
