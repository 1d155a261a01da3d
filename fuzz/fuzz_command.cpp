// libFuzzer target: pravex-report's whole run (RunReportCommand) on command
// lines built from the fuzzer's bytes, each checked against what it should
// do. The words are options with valid, out-of-range, malformed and empty
// values in any order, a scenario file or a missing one; the expected run
// follows the program's documented order: an empty value or a malformed
// option is a usage error (2), then a file error (1), then a refused value
// (2), then the consistency checks (1); otherwise status 0, and the report
// (or the CSV table, or the saved scenario) is the reference's, byte for byte.
// Standard output and standard error go to files in the fuzzer's folder.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "report/csvtable.h"
#include "fuzzsupport.h"
#include "tools/reportcommand.h"
#include "scenario/scenariofile.h"
#include "report/section.h"

namespace {

using namespace pravex;
using namespace pravex::fuzz;

constexpr int kUsage = 2, kFailed = 1;
constexpr std::uint64_t kMaxComparedLines = 2000;  // longer reports: the status only
constexpr char kProgram[] = "pravex-report";

Captured Run(const std::vector<std::string>& words) { return RunCaptured(kProgram, words, RunReportCommand); }

// ------------------------------------------------------------ the command line

// A member option as the program names it, its fields and their separator.
struct Member {
    const char* name;
    std::vector<FieldId> fields;
    char separator;
};

const std::vector<Member>& Members()
{
    static const std::vector<Member> members{
        {"--sens", {FieldId::Sens}, 0},
        {"--spec", {FieldId::Spec}, 0},
        {"--samples", {FieldId::StartSam, FieldId::StopSam, FieldId::StepSam}, ':'},
        {"--herd", {FieldId::PopSize}, 0},
        {"--prev", {FieldId::Prev1, FieldId::Prev2, FieldId::Prev3, FieldId::Prev4, FieldId::Prev5}, ','},
        {"--cuts", {FieldId::StartCut, FieldId::StopCut}, ':'},
    };
    return members;
}

// A value for one field: mostly small and in range, sometimes beyond the
// range or malformed (never holding a list's separator).
std::string FieldText(FuzzedDataProvider& f, FieldId id, bool single)
{
    static const char* const kMalformed[] = {"x", " ", "-", "1e3", "0.5.1", "--1", " 7 ", "0.", ".5", "-0"};
    const FieldSpec& spec = Field(id);
    switch (f.ConsumeIntegralInRange(0, 11)) {
    case 0: return kMalformed[f.ConsumeIntegralInRange<std::size_t>(0, std::size(kMalformed) - 1)];
    case 1: return single ? "0,5" : "abc";
    case 2: return std::to_string(static_cast<long long>(spec.high) + 1);
    default: break;
    }
    if (spec.kind == FieldKind::Real) return "0." + std::to_string(f.ConsumeIntegralInRange(0, 999));
    switch (id) {
    case FieldId::StepSam: return std::to_string(f.ConsumeIntegralInRange(1, 20));
    case FieldId::StartCut:
    case FieldId::StopCut: return std::to_string(f.ConsumeIntegralInRange(1, 8));
    case FieldId::PopSize: return std::to_string(f.ConsumeIntegralInRange(1, 300));
    default: return std::to_string(f.ConsumeIntegralInRange(1, 60));
    }
}

std::string MemberText(FuzzedDataProvider& f, const Member& m)
{
    std::size_t parts = m.fields.size();
    if (parts > 1 && f.ConsumeIntegralInRange(0, 9) == 0) parts = f.ConsumeIntegralInRange<std::size_t>(1, parts + 1);
    std::string text;
    for (std::size_t i = 0; i < parts; ++i) {
        if (i > 0) text += m.separator;
        text += FieldText(f, m.fields[std::min(i, m.fields.size() - 1)], parts == 1 && m.fields.size() == 1);
    }
    return text;
}

// What the command line asks for, as the fuzzer wrote it.
struct Command {
    std::vector<std::string> words;
    std::optional<std::string> firstEmpty;  // the first option given an empty value
    bool malformed = false;                 // a value the parser refuses (protocol, format, threads)
    std::optional<std::string> file;        // the scenario file
    std::vector<std::optional<std::string>> members = std::vector<std::optional<std::string>>(Members().size());
    SamplingProtocol protocol = SamplingProtocol::WithoutReplacement;
    bool csv = false;
    std::optional<std::string> output, saveScenario;
};

// "--name=value" or "--name value"; a value that looks like an option is
// always attached, and a short option never is ("-o=x" would be the file "=x").
void Add(FuzzedDataProvider& f, Command& c, const std::string& name, const std::string& value)
{
    if (value.empty() && !c.firstEmpty) c.firstEmpty = name;
    const bool shortName = name.size() == 2;
    if (!shortName && (f.ConsumeBool() || (!value.empty() && value[0] == '-'))) {
        c.words.push_back(name + "=" + value);
    } else {
        c.words.push_back(name);
        c.words.push_back(value);
    }
}

// One option of the kinds the parser checks itself, chosen by `kind`.
void AddChecked(FuzzedDataProvider& f, Command& c, int kind)
{
    const bool empty = f.ConsumeIntegralInRange(0, 15) == 0;
    const int pick = f.ConsumeIntegralInRange(0, 3);
    static const char* const kProtocols[] = {"with", "without", "with", "sometimes"};
    static const char* const kFormats[] = {"report", "csv", "report", "xml"};
    static const char* const kThreads[] = {"1", "3", "0", "x"};
    const char* const* values = kind == 0 ? kProtocols : kind == 1 ? kFormats : kThreads;
    const std::string value = empty ? "" : values[pick];
    Add(f, c, kind == 0 ? "--protocol" : kind == 1 ? "--format" : "--threads", value);
    if (empty) return;
    if (pick == 3 || (kind == 2 && pick == 2)) c.malformed = true;  // "sometimes", "xml", "x", threads "0"
    if (kind == 0 && pick != 3) c.protocol = pick == 1 ? SamplingProtocol::WithoutReplacement : SamplingProtocol::WithReplacement;
    if (kind == 1) c.csv = pick == 1;
}

void AddFile(FuzzedDataProvider& f, Command& c, const std::string& name, std::optional<std::string>& target)
{
    const bool empty = f.ConsumeIntegralInRange(0, 7) == 0;
    const std::string path = Folder().File(name == "--save-scenario" ? "saved.PVX" : "out.txt");
    Add(f, c, name, empty ? "" : path);
    if (!empty) target = path;
}

// A scenario file of small valid values, a missing file, or none.
void AddScenarioFile(FuzzedDataProvider& f, Command& c)
{
    const int kind = f.ConsumeIntegralInRange(0, 3);
    if (kind == 0) return;
    const std::string path = Folder().File(kind == 1 ? "missing.PVX" : "given.PVX");
    if (kind > 1) {
        Scenario s;
        for (const Member& m : Members())
            for (FieldId id : m.fields) s.SetText(id, FieldText(f, id, true));
        SaveScenarioFile(path, RecordFromScenario(s));
    }
    c.file = path;
    c.words.push_back(path);
}

Command MakeCommand(FuzzedDataProvider& f)
{
    Command c;
    if (f.ConsumeBool()) AddScenarioFile(f, c);
    // Each option at most once, in an order the fuzzer picks.
    std::vector<int> kinds{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (std::size_t i = kinds.size(); i > 1; --i) std::swap(kinds[i - 1], kinds[f.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
    for (int kind : kinds) {
        if (!f.ConsumeBool()) continue;
        if (kind < 6) {
            const Member& m = Members()[static_cast<std::size_t>(kind)];
            const std::string text = f.ConsumeIntegralInRange(0, 15) == 0 ? "" : MemberText(f, m);
            Add(f, c, m.name, text);
            if (!text.empty()) c.members[static_cast<std::size_t>(kind)] = text;
        } else if (kind < 9) {
            AddChecked(f, c, kind - 6);
        } else {
            const char* name = kind == 10 ? "--save-scenario" : f.ConsumeBool() ? "-o" : "--output";
            AddFile(f, c, name, kind == 9 ? c.output : c.saveScenario);
        }
    }
    if (!c.file && f.ConsumeBool()) AddScenarioFile(f, c);
    return c;
}

// ------------------------------------------------------------ the expected run

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts{""};
    for (char ch : text) {
        if (ch == separator)
            parts.emplace_back();
        else
            parts.back() += ch;
    }
    return parts;
}

// The field takes the text as its entry field would, and a blank value is
// refused (the program's rule for options).
bool Apply(Scenario& s, FieldId id, const std::string& text)
{
    const FieldSpec& spec = Field(id);
    const EntryValue v = ParseEntry(spec, text);
    if (text.find_first_not_of(' ') == std::string::npos || v.status != EntryStatus::Valid) return false;
    if (spec.kind == FieldKind::Real)
        s.WriteReal(id, v.real);
    else
        s.WriteInt(id, v.integer);
    return true;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

std::string CsvText(const Scenario& s)
{
    BoundedReportLines lines(std::size_t{1} << 30);
    FastReportOptions options;
    options.threads = 1;
    WriteCsvTable(ResolvePlan(s), lines, options);
    return lines.Text();
}

// The members applied in the program's order; false when one is refused
// (checked against the run).
bool ApplyMembers(const Command& c, const Captured& r, Scenario& s)
{
    for (std::size_t i = 0; i < Members().size(); ++i) {
        if (!c.members[i]) continue;
        const Member& m = Members()[i];
        const std::vector<std::string> parts = m.fields.size() == 1 ? std::vector{*c.members[i]} : Split(*c.members[i], m.separator);
        bool taken = parts.size() == m.fields.size();
        for (std::size_t k = 0; taken && k < parts.size(); ++k) taken = Apply(s, m.fields[k], parts[k]);
        if (taken) continue;
        Require(r.status == kUsage, "a refused value does not end with status 2");
        Require(StartsWith(r.err, std::string(kProgram) + ": " + m.name + " "), "a refused value is not named");
        return false;
    }
    return true;
}

Tally finished("command lines with status 0 or failed checks"),
    compared("outputs compared with the reference (report or CSV)");

void CheckFinished(const Command& c, const Captured& r, const Scenario& s)
{
    finished.Add();
    if (c.saveScenario) {
        const auto bytes = EncodeRecord(RecordFromScenario(s));
        Require(ReadBytes(*c.saveScenario) == std::string(bytes.begin(), bytes.end()), "the saved scenario differs");
    }
    const auto failures = CheckScenario(s);
    if (!failures.empty()) {
        std::string messages;
        for (const CheckFailure& failure : failures) messages += failure.message + "\n";
        Require(r.status == kFailed, "a failed check does not end with status 1");
        Require(r.err.size() >= messages.size() && r.err.substr(r.err.size() - messages.size()) == messages,
                "the check messages differ");
        Require(r.out.empty() && !std::filesystem::exists(Folder().File("out.txt")), "a failed check wrote output");
        return;
    }
    Require(r.status == 0, "a valid command line does not end with status 0");
    if (c.output) Require(r.out.empty(), "standard output holds something besides the -o file");
    if (PredictReportSize(ResolvePlan(s)).lines > kMaxComparedLines) return;
    const std::string written = c.output ? ReadBytes(*c.output) : r.out;
    Require(written == (c.csv ? CsvText(s) : ReferenceText(s)), "the output is not the reference's");
    compared.Add();
}

void Check(const Command& c, const Captured& r)
{
    const std::string help = " (see pravex-report --help)\n";
    if (c.firstEmpty) {
        Require(r.status == kUsage, "an empty value does not end with status 2");
        Require(r.err == std::string(kProgram) + ": " + *c.firstEmpty + ": empty value" + help, "an empty value's message");
        Require(r.out.empty(), "an empty value wrote output");
        return;
    }
    if (c.malformed) {
        Require(r.status == kUsage && StartsWith(r.err, std::string(kProgram) + ": "), "a malformed option");
        return;
    }
    Scenario s;
    if (c.file) {
        if (!std::filesystem::exists(*c.file)) {
            Require(r.status == kFailed && r.err == std::string(kProgram) + ": " + *c.file + ": File not found\n",
                    "a missing scenario file");
            return;
        }
        ApplyRecord(LoadScenarioFile(*c.file), s);
    }
    s.Distributions = static_cast<int>(c.protocol);
    if (ApplyMembers(c, r, s)) CheckFinished(c, r, s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const char* name : {"out.txt", "saved.PVX", "given.PVX"}) std::filesystem::remove(Folder().File(name));
    FuzzedDataProvider f(data, size);
    const Command c = MakeCommand(f);
    Check(c, Run(c.words));
    return 0;
}
