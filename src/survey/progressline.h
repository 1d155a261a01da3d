// A progress line on standard error for the command-line tools: shown only
// when the stream is a terminal and the work has run for over a second, and
// rewritten in place ("\r") at most a few times a second. The clock and the
// terminal test are given, so that tests need neither a terminal nor time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace pravex::survey {

class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Write = std::function<void(const std::string&)>;
    static constexpr std::chrono::milliseconds kDelay{1000};
    static constexpr std::chrono::milliseconds kInterval{200};

    // terminal: whether the stream is one; what: the work's name ("herd designs").
    ProgressLine(bool terminal, std::string what, Clock clock, Write write);
    ~ProgressLine();  // clears a line it showed
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Safe from any thread.
    void Update(std::int64_t done, std::int64_t total);
    void Finish();
    bool Shown() const { return shown_; }

private:
    bool terminal_;
    std::string what_;
    Clock clock_;
    Write write_;
    std::chrono::steady_clock::time_point start_, last_;
    bool shown_ = false;
    std::size_t width_ = 0;
    std::mutex lock_;
};

// For the tools: standard error, the steady clock, isatty(2).
ProgressLine StandardErrorProgress(std::string what);

}  // namespace pravex::survey
