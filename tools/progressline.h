// One updating line of progress on standard error for the command-line
// tools: shown only where standard error is a terminal (a script's log gets
// none) and only once the work has taken kProgressDelay, updated at most
// every kProgressInterval, and wiped when the work ends; with a
// ProgressTicker beside it the line comes within a second of the start
// however seldom the work reports.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pravex {

inline constexpr std::chrono::milliseconds kProgressDelay{500};
inline constexpr std::chrono::milliseconds kProgressInterval{100};

// Whether the descriptor is a terminal.
bool IsTerminal(int fd);

// "pravex-design: 42.5% done": the share of the work done, in tenths of a
// per cent so that a long run moves at least once a second.
std::string ProgressText(const std::string& program, std::int64_t done, std::int64_t total);

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    // The line goes to `out` when `terminal` says it is one; `now` is the
    // clock (the steady clock, or a test's).
    ProgressLine(std::FILE* out, bool terminal, std::function<Clock::time_point()> now = Clock::now);
    ~ProgressLine();  // wipes the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The text in place of the line before, if it is time; safe from
    // several threads.
    void Show(const std::string& text);

private:
    std::FILE* out_;
    bool terminal_;
    std::function<Clock::time_point()> now_;
    Clock::time_point start_, last_{};
    std::size_t width_ = 0;
    bool shown_ = false;
    std::mutex lock_;
};

// Shows text() on a line every kProgressInterval from a thread of its own
// until it is destroyed (destroy it before the line): the line then comes
// within about kProgressDelay of the start and keeps its figures fresh even
// while one step of the work takes long.
class ProgressTicker {
public:
    ProgressTicker(ProgressLine& line, std::function<std::string()> text);
    ~ProgressTicker();
    ProgressTicker(const ProgressTicker&) = delete;
    ProgressTicker& operator=(const ProgressTicker&) = delete;

private:
    ProgressLine& line_;
    std::function<std::string()> text_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace pravex
