#include "tools/progressline.h"

#include <unistd.h>

#include <algorithm>

namespace pravex {

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::string ProgressText(const std::string& program, std::int64_t done, std::int64_t total)
{
    const std::int64_t tenths = total > 0 ? std::clamp<std::int64_t>(done, 0, total) * 1000 / total : 0;
    return program + ": " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "% done";
}

ProgressLine::ProgressLine(std::FILE* out, bool terminal, std::function<Clock::time_point()> now, bool ticking)
    : out_(out), terminal_(terminal), now_(std::move(now)), start_(now_())
{
    if (!terminal_ || !ticking) return;
    ticker_ = std::thread([this] {
        std::unique_lock<std::mutex> guard(lock_);
        while (!stop_.wait_for(guard, kProgressInterval, [this] { return stopping_; })) DrawIfDue();
    });
}

ProgressLine::~ProgressLine()
{
    if (ticker_.joinable()) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        stop_.notify_all();
        ticker_.join();
    }
    if (!shown_) return;
    std::fprintf(out_, "\r%*s\r", static_cast<int>(width_), "");
    std::fflush(out_);
}

void ProgressLine::Show(const std::string& text)
{
    if (!terminal_) return;
    const std::lock_guard<std::mutex> guard(lock_);
    latest_ = text;
    DrawIfDue();
}

void ProgressLine::Tick()
{
    if (!terminal_) return;
    const std::lock_guard<std::mutex> guard(lock_);
    DrawIfDue();
}

void ProgressLine::DrawIfDue()
{
    const Clock::time_point now = now_();
    if (latest_.empty() || (shown_ && latest_ == drawn_)) return;
    if (now - start_ < kProgressDelay || (shown_ && now - last_ < kProgressInterval)) return;
    last_ = now;
    drawn_ = latest_;
    width_ = std::max(width_, latest_.size());  // blanks over a longer line before
    std::fprintf(out_, "\r%-*s", static_cast<int>(width_), latest_.c_str());
    std::fflush(out_);
    shown_ = true;
}

}  // namespace pravex
