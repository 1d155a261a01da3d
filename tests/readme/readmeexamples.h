// The README's command examples, as a reader sees them in a fenced block:
//
//   $ pravex-design --herd 2000 --format csv
//   sample_size,cut_point,...
//   954,27,...
//
// A fenced block (a line of ``` opening and closing it) holds examples when
// one of its lines begins with "$ ": each such line is a command, and the
// lines after it up to the next command or the closing fence are what it
// writes (standard output and standard error as a terminal interleaves
// them), each line ending in a line break. Text before the first command in
// such a block, an unclosed block and a command with shell syntax beyond
// plain words and quotes are errors, so that an example the test cannot run
// fails instead of being skipped.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace pravex::readme {

struct Example {
    std::size_t line = 0;             // the command's line in the file, from 1
    std::string command;              // as written after "$ "
    std::vector<std::string> words;   // the command split as the shell splits it
    std::string output;               // the lines shown after it
};

struct ExampleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The words of a command: blanks separate them, and '...' and "..." quote
// (no escapes inside). Pipes, redirections, variables, globs and the like
// are refused with the character that does it.
std::vector<std::string> SplitWords(const std::string& command);

// Every example of a Markdown text, in order.
std::vector<Example> ExtractExamples(const std::string& markdown);

// A line-by-line difference of two texts, "-" before the expected lines
// that are missing and "+" before the lines that came instead, " " before
// the lines both hold; empty when the texts are the same.
std::string LineDiff(const std::string& expected, const std::string& actual);

}  // namespace pravex::readme
