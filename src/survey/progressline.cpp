#include "progressline.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace pravex::survey {

ProgressLine::ProgressLine(bool terminal, std::string what, Clock clock, Write write)
    : terminal_(terminal), what_(std::move(what)), clock_(std::move(clock)), write_(std::move(write))
{
    start_ = clock_();
}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Update(std::int64_t done, std::int64_t total)
{
    if (!terminal_) return;
    const std::lock_guard<std::mutex> guard(lock_);
    const auto now = clock_();
    if (now - start_ < kDelay || (shown_ && now - last_ < kInterval)) return;
    last_ = now;
    // Built by appending: GCC 12's -Wrestrict misreads "\r" + a string.
    std::string line(1, '\r');
    line.append(what_).append(": ").append(std::to_string(done)).append(" of ").append(std::to_string(total));
    const std::size_t width = line.size() - 1;
    if (width < width_) line.append(width_ - width, ' ');
    width_ = width;
    write_(line);
    shown_ = true;
}

void ProgressLine::Finish()
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (!shown_) return;
    std::string blank(1, '\r');
    blank.append(width_, ' ').push_back('\r');
    write_(blank);
    shown_ = false;
}

ProgressLine StandardErrorProgress(std::string what)
{
    return ProgressLine(::isatty(2) == 1, std::move(what), [] { return std::chrono::steady_clock::now(); },
                        [](const std::string& text) {
                            std::fputs(text.c_str(), stderr);
                            std::fflush(stderr);
                        });
}

}  // namespace pravex::survey
