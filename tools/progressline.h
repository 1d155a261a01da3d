// One updating line of progress on standard error for the command-line
// tools: shown only where standard error is a terminal (a script's log gets
// none) and only once the work has taken kProgressDelay, updated at most
// every kProgressInterval, and wiped when the work ends. A ticker thread
// draws the latest text as soon as it is due, so the line shows within a
// second of the start even while the work has not yet reported.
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
    // clock (the steady clock, or a test's). With `ticking`, a thread calls
    // Tick every kProgressInterval of real time (on a terminal only).
    ProgressLine(std::FILE* out, bool terminal, std::function<Clock::time_point()> now = Clock::now,
                 bool ticking = false);
    ~ProgressLine();  // stops the ticker, wipes the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The text in place of the line before, if it is time (else kept for
    // the next Show or Tick); safe from several threads.
    void Show(const std::string& text);
    // The latest text drawn, if it is due and not yet on show.
    void Tick();

private:
    void DrawIfDue();  // under lock_

    std::FILE* out_;
    bool terminal_;
    std::function<Clock::time_point()> now_;
    Clock::time_point start_, last_{};
    std::size_t width_ = 0;
    bool shown_ = false;
    std::string latest_, drawn_;
    std::mutex lock_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread ticker_;
};

}  // namespace pravex
