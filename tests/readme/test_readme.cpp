// Every "$ command" example in README.md, run with the build's programs in
// a temporary folder, against the output the README shows, byte for byte;
// and the extraction that finds them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "readmeexamples.h"
#include "support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using namespace pravex::readme;
using pravex::testsupport::ReadFile;

constexpr char kToolPrefix[] = "pravex-";

// ------------------------------------------------------------ the extraction

TEST(ReadmeExtraction, CommandsAndTheirOutputsInFencedBlocks)
{
    const std::string text =
        "Some text\n"
        "$ not in a block\n"
        "```\n"
        "$ pravex-design --herd 2 --sens ' 0.5' --spec \"0 9\"\n"
        "line one\n"
        "\n"
        "line three\n"
        "$ cat a.csv\n"
        "```\n"
        "```sh\n"
        "pravex-report   # a block without commands\n"
        "```\n"
        "  ```\n"
        "$ pravex-survey\n"
        "x\n"
        "  ```\n";
    const std::vector<Example> e = ExtractExamples(text);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].line, 4u);
    EXPECT_EQ(e[0].words, (std::vector<std::string>{"pravex-design", "--herd", "2", "--sens", " 0.5", "--spec", "0 9"}));
    EXPECT_EQ(e[0].output, "line one\n\nline three\n");
    EXPECT_EQ(e[1].words, (std::vector<std::string>{"cat", "a.csv"}));
    EXPECT_EQ(e[1].output, "");
    EXPECT_EQ(e[2].line, 14u);
    EXPECT_EQ(e[2].output, "x\n");
}

TEST(ReadmeExtraction, WhatCannotBeRunIsAnError)
{
    const char* const refused[] = {
        "```\n$ pravex-design | head\n```\n",        // a pipe
        "```\n$ pravex-design > out.txt\n```\n",     // a redirection
        "```\n$ pravex-design --herd $N\n```\n",     // a variable
        "```\n$ pravex-design --sens '0.5\n```\n",   // an unclosed quote
        "```\noutput first\n$ pravex-design\n```\n", // text before the first command
        "```\n$ pravex-design\n",                    // a block never closed
        "```\n$ \n```\n",                            // an empty command
    };
    for (const char* text : refused) EXPECT_THROW(ExtractExamples(text), ExampleError) << text;
    EXPECT_EQ(SplitWords("a 'b|c' \"d>e\"").size(), 3u);  // quoted, the characters are the words'
}

TEST(ReadmeExtraction, DiffShowsWhatDiffers)
{
    EXPECT_EQ(LineDiff("a\nb\n", "a\nb\n"), "");
    EXPECT_EQ(LineDiff("a\nb\nc\n", "a\nB\nc\n"), " a\n+B\n-b\n c\n");
    EXPECT_EQ(LineDiff("a\n", "a\nz\n"), " a\n+z\n");
    EXPECT_EQ(LineDiff("a\n", "a"), "+a  (no line break at the end)\n-a\n");
}

// ------------------------------------------------------------ the README's examples

// A temporary folder of the run, HOME pointing inside it.
class ReadmeExamples : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pravex-readme-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "home");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The tool run in the folder, standard output and standard error into
    // one pipe as a terminal shows them, standard input empty.
    std::string RunTool(const std::vector<std::string>& words) const
    {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
        const std::string program = std::string(PRAVEX_TOOLS_DIR) + "/" + words[0];
        std::vector<char*> argv;
        std::vector<std::string> args = words;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string home = (dir_ / "home").string();
        // An empty file of the test's own stands for a standard input with nothing to read.
        const std::string noInput = (dir_ / "no-input").string();
        std::ofstream(noInput).close();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            const int input = ::open(noInput.c_str(), O_RDONLY);
            if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(ends[1], 1) < 0 || ::dup2(ends[1], 2) < 0 ||
                ::chdir(dir_.c_str()) != 0 || ::setenv("HOME", home.c_str(), 1) != 0)
                ::_exit(127);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(ends[1]);
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
            if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
            else if (errno != EINTR) break;
        }
        ::close(ends[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && out.empty())
            throw std::runtime_error("cannot run " + program);
        return out;
    }

    // `cat FILE`: a file an earlier example made is shown; one that is not
    // there yet is the example's input, written with the lines shown.
    std::string Cat(const Example& e) const
    {
        if (e.words.size() != 2) throw std::runtime_error("cat takes one file in the examples");
        const fs::path file = dir_ / e.words[1];
        if (fs::exists(file)) return ReadFile(file.string());
        std::ofstream(file, std::ios::binary) << e.output;
        return e.output;
    }

    std::string Run(const Example& e) const
    {
        if (e.words[0] == "cat") return Cat(e);
        if (e.words[0].rfind(kToolPrefix, 0) == 0 && e.words[0].find('/') == std::string::npos) return RunTool(e.words);
        throw std::runtime_error("not a command the examples may run (a pravex- program or cat)");
    }

    fs::path dir_;
};

TEST_F(ReadmeExamples, EveryCommandWritesWhatTheReadmeShows)
{
    const std::vector<Example> examples = ExtractExamples(ReadFile(PRAVEX_README));
    // The README shows every tool but pravex-report (whose report is pages
    // long) at work: an extraction that finds fewer has lost them.
    for (const char* tool : {"pravex-design", "pravex-interpret", "pravex-survey"}) {
        EXPECT_TRUE(std::any_of(examples.begin(), examples.end(), [&](const Example& e) { return e.words[0] == tool; }))
            << "no example of " << tool;
    }
    for (const Example& e : examples) {
        std::string actual;
        try {
            actual = Run(e);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "README.md:" << e.line << ": $ " << e.command << "\n" << error.what();
            continue;
        }
        EXPECT_EQ(actual, e.output) << "README.md:" << e.line << ": $ " << e.command
                                    << "\nwrites (- the README's lines, + the program's):\n"
                                    << LineDiff(e.output, actual);
    }
}

}  // namespace
