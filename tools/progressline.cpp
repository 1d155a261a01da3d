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

ProgressLine::ProgressLine(std::FILE* out, bool terminal, std::function<Clock::time_point()> now)
    : out_(out), terminal_(terminal), now_(std::move(now)), start_(now_())
{
}

ProgressLine::~ProgressLine()
{
    if (!shown_) return;
    std::fprintf(out_, "\r%*s\r", static_cast<int>(width_), "");
    std::fflush(out_);
}

void ProgressLine::Show(const std::string& text)
{
    if (!terminal_) return;
    const std::lock_guard<std::mutex> guard(lock_);
    const Clock::time_point now = now_();
    if (now - start_ < kProgressDelay || (shown_ && now - last_ < kProgressInterval)) return;
    last_ = now;
    width_ = std::max(width_, text.size());  // blanks over a longer line before
    std::fprintf(out_, "\r%-*s", static_cast<int>(width_), text.c_str());
    std::fflush(out_);
    shown_ = true;
}

ProgressTicker::ProgressTicker(ProgressLine& line, std::function<std::string()> text)
    : line_(line), text_(std::move(text)), thread_([this] {
          std::unique_lock<std::mutex> guard(lock_);
          while (!stop_) {
              guard.unlock();
              line_.Show(text_());
              guard.lock();
              wake_.wait_for(guard, kProgressInterval, [this] { return stop_; });
          }
      })
{
}

ProgressTicker::~ProgressTicker()
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

}  // namespace pravex
