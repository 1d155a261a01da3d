// The command line's progress line: on a terminal only, only once the work
// has taken half a second, at most every tenth of a second, drawn by its
// ticker while the work is silent, and wiped at the end.
// The clock is the test's own; the terminal is a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>

#include "tools/progressline.h"
#include "support/testsupport.h"

namespace {

using pravex::ProgressLine;
using pravex::ProgressTicker;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class ProgressLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("pravex-progressline-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        path_ = (dir_ / "stderr").string();
        out_ = std::fopen(path_.c_str(), "w+");
        ASSERT_NE(out_, nullptr);
    }
    void TearDown() override
    {
        if (out_) std::fclose(out_);
        fs::remove_all(dir_);
    }
    std::string Written()
    {
        std::fflush(out_);
        return pravex::testsupport::ReadFile(path_);
    }
    ProgressLine::Clock::time_point now_{};
    std::function<ProgressLine::Clock::time_point()> clock_ = [this] { return now_; };
    fs::path dir_;
    std::string path_;
    std::FILE* out_ = nullptr;
};

TEST_F(ProgressLineTest, OnATerminalOnlyAfterTheDelayThenWiped)
{
    {
        ProgressLine line(out_, true, clock_);
        now_ += pravex::kProgressDelay - 1ms;
        line.Show("tool: 10% done");
        EXPECT_EQ(Written(), "");  // not yet the delay
        now_ += 1ms;
        line.Show("tool: 20% done");
        EXPECT_EQ(Written(), "\rtool: 20% done");
        now_ += 50ms;
        line.Show("tool: 25% done");  // within a tenth of a second of the last
        EXPECT_EQ(Written(), "\rtool: 20% done");
        now_ += 50ms;
        line.Show("tool: 9%");  // a shorter text covers the longer one
        EXPECT_EQ(Written(), "\rtool: 20% done\rtool: 9%      ");
    }
    EXPECT_EQ(Written(), "\rtool: 20% done\rtool: 9%      \r              \r");
}

TEST_F(ProgressLineTest, NothingWhereStandardErrorIsNoTerminal)
{
    {
        ProgressLine line(out_, false, clock_);
        now_ += 10s;
        line.Show("tool: 50% done");
    }
    EXPECT_EQ(Written(), "");
    {
        ProgressLine quick(out_, true, clock_);  // ended before a second
        quick.Show("tool: 50% done");
    }
    EXPECT_EQ(Written(), "");
}

// The ticker shows its text from a thread of its own, however long a step
// of the work takes: held until its text has been asked twice (a latch, no
// timing), the stream holds the line, and the line's end wipes it.
TEST_F(ProgressLineTest, TickerShowsTheLineWhileTheWorkHolds)
{
    std::promise<void> asked;
    std::atomic<int> times{0};
    {
        ProgressLine line(out_, true, clock_);
        now_ += 2s;  // the line's delay is past (before the ticker's thread reads the clock)
        {
            ProgressTicker ticker(line, [&] {
                if (++times == 2) asked.set_value();
                return std::string("tool: 7% done");
            });
            asked.get_future().wait();
        }
        EXPECT_EQ(Written().substr(0, 14), "\rtool: 7% done");
    }
    const std::string written = Written();
    EXPECT_EQ(written.substr(written.size() - 15), "\r             \r");
}

// What pravex-design asks of its standard error: a pseudo-terminal is one,
// a file and a pipe are not.
TEST_F(ProgressLineTest, TerminalIsToldFromFileAndPipe)
{
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(pravex::IsTerminal(slave));
    ::close(master);
    ::close(slave);
    EXPECT_FALSE(pravex::IsTerminal(::fileno(out_)));
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_FALSE(pravex::IsTerminal(pipe[1]));
    ::close(pipe[0]);
    ::close(pipe[1]);
}

// The shares in tenths of a per cent, so that a run of minutes moves every
// second; done outside 0 .. total is held to it.
TEST(ProgressText, TenthsOfAPerCent)
{
    struct Case {
        std::int64_t done, total;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, "tool: 0.0% done"},        {1, 1000, "tool: 0.1% done"},    {999, 1000, "tool: 99.9% done"},
        {1000, 1000, "tool: 100.0% done"}, {425, 1000, "tool: 42.5% done"}, {5, 0, "tool: 0.0% done"},
        {7, 3, "tool: 100.0% done"},       {-2, 3, "tool: 0.0% done"},      {1, 3, "tool: 33.3% done"},
    };
    for (const Case& c : cases) EXPECT_EQ(pravex::ProgressText("tool", c.done, c.total), c.text) << c.done << "/" << c.total;
}

// Reads the pseudo-terminal's master until `want` has come; a minute of
// silence (far beyond the ticker's tenth of a second on any machine) ends
// the wait, so that a missing line fails rather than hangs.
std::string ReadUntil(int master, const std::string& want, std::string& seen)
{
    constexpr int kGiveUpMs = 60000;
    char buffer[256];
    while (seen.find(want) == std::string::npos) {
        pollfd wait{master, POLLIN, 0};
        if (::poll(&wait, 1, kGiveUpMs) <= 0) break;
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return seen;
}

// The work reports once, before the delay, and then holds: the ticker alone
// puts that share on the terminal once the delay has passed, a later report
// moves it, and both come before the answer.
TEST(ProgressLineOnATerminal, TickerDrawsTheLatestShareWhileTheWorkHolds)
{
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::FILE* out = ::fdopen(slave, "w");
    ASSERT_NE(out, nullptr);
    std::atomic<std::int64_t> nowMs{0}, done{0};
    const auto clock = [&nowMs] { return ProgressLine::Clock::time_point(std::chrono::milliseconds(nowMs.load())); };
    std::string seen;
    {
        ProgressLine line(out, true, clock);
        ProgressTicker ticker(line, [&done] { return pravex::ProgressText("tool", done, 1000); });
        nowMs = (pravex::kProgressDelay + 1ms).count();
        EXPECT_NE(ReadUntil(master, "tool: 0.0% done", seen).find("\rtool: 0.0% done"), std::string::npos);
        nowMs += 1000;
        done = 125;
        EXPECT_NE(ReadUntil(master, "tool: 12.5% done", seen).find("\rtool: 12.5% done"), std::string::npos);
    }
    std::fputs("answer\n", out);  // the tool writes its answer once the line is wiped
    std::fflush(out);
    ReadUntil(master, "answer", seen);
    const std::size_t first = seen.find("tool: 0.0% done"), moved = seen.find("tool: 12.5% done"),
                      answer = seen.find("answer");
    EXPECT_LT(first, moved);
    EXPECT_LT(moved, answer);
    std::fclose(out);
    ::close(master);
}

}  // namespace
