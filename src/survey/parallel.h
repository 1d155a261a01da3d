// Work spread over threads for the survey's searches.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace pravex::survey {

inline unsigned ThreadsOf(unsigned asked) { return asked > 0 ? asked : std::max(1u, std::thread::hardware_concurrency()); }

// fn(i) for i = 0 .. count - 1, taken one at a time in order by up to
// `threads` threads; none is taken once stop() holds. A thread that cannot
// start leaves its share to the others (the calling thread always works).
template <class Fn, class Stop>
void ForEachIndex(std::int64_t count, unsigned threads, Fn fn, Stop stop)
{
    std::atomic<std::int64_t> next{0};
    auto work = [&] {
        for (std::int64_t i; !stop() && (i = next++) < count;) fn(i);
    };
    std::vector<std::thread> pool;
    const auto extra = static_cast<unsigned>(std::clamp<std::int64_t>(count, 1, threads)) - 1;
    for (unsigned t = 0; t < extra; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (auto& thread : pool) thread.join();
}

}  // namespace pravex::survey
