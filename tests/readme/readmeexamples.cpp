#include "readmeexamples.h"

#include <algorithm>
#include <string_view>

namespace pravex::readme {
namespace {

constexpr std::string_view kPrompt = "$ ";
constexpr std::string_view kFence = "```";
constexpr std::string_view kShellSyntax = "|&;<>()$`\\*?[]{}~#!";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool IsFence(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(' ');
    return first != std::string::npos && std::string_view(line).substr(first).starts_with(kFence);
}

bool IsCommand(const std::string& line) { return std::string_view(line).starts_with(kPrompt); }

// The examples of one block, its lines [begin, end) of `lines`.
void AddBlock(const std::vector<std::string>& lines, std::size_t begin, std::size_t end, std::vector<Example>& out)
{
    if (std::none_of(lines.begin() + begin, lines.begin() + end, IsCommand)) return;
    if (!IsCommand(lines[begin]))
        throw ExampleError("line " + std::to_string(begin + 1) + ": text before the block's first \"$ \" command");
    for (std::size_t i = begin; i < end; ++i) {
        if (IsCommand(lines[i])) {
            Example e;
            e.line = i + 1;
            e.command = lines[i].substr(kPrompt.size());
            try {
                e.words = SplitWords(e.command);
            } catch (const ExampleError& error) {
                throw ExampleError("line " + std::to_string(i + 1) + ": " + error.what());
            }
            out.push_back(std::move(e));
        } else {
            out.back().output += lines[i] + "\n";
        }
    }
}

}  // namespace

std::vector<std::string> SplitWords(const std::string& command)
{
    std::vector<std::string> words;
    bool inWord = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == ' ' || c == '\t') {
            inWord = false;
            continue;
        }
        if (!inWord) words.emplace_back();
        inWord = true;
        if (c == '\'' || c == '"') {
            const std::size_t close = command.find(c, i + 1);
            if (close == std::string::npos) throw ExampleError(std::string("unclosed ") + c + " in the command");
            words.back() += command.substr(i + 1, close - i - 1);
            i = close;
        } else if (kShellSyntax.find(c) != std::string_view::npos) {
            throw ExampleError(std::string("shell syntax ") + c + " in the command: only words and quotes are run");
        } else {
            words.back() += c;
        }
    }
    if (words.empty()) throw ExampleError("an empty command");
    return words;
}

std::vector<Example> ExtractExamples(const std::string& markdown)
{
    const std::vector<std::string> lines = Lines(markdown);
    std::vector<Example> examples;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!IsFence(lines[i])) continue;
        std::size_t close = i + 1;
        while (close < lines.size() && !IsFence(lines[close])) ++close;
        if (close == lines.size()) throw ExampleError("line " + std::to_string(i + 1) + ": a block never closed");
        AddBlock(lines, i + 1, close, examples);
        i = close;
    }
    return examples;
}

std::string LineDiff(const std::string& expected, const std::string& actual)
{
    if (expected == actual) return "";
    // A missing last line break shows as a line of its own kind.
    const auto split = [](const std::string& text) {
        std::vector<std::string> lines = Lines(text);
        if (!text.empty() && text.back() != '\n') lines.back() += "  (no line break at the end)";
        return lines;
    };
    const std::vector<std::string> a = split(expected), b = split(actual);
    // The longest common subsequence of lines, from the ends.
    std::vector<std::vector<std::size_t>> common(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    std::string diff;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            diff += " " + a[i++] + "\n";
            ++j;
        } else if (j < b.size() && (i == a.size() || common[i][j + 1] >= common[i + 1][j])) {
            diff += "+" + b[j++] + "\n";
        } else {
            diff += "-" + a[i++] + "\n";
        }
    }
    return diff;
}

}  // namespace pravex::readme
