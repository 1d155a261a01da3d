// Work spread over threads for the survey's searches.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "cpus/cpus.h"

namespace pravex::survey {

// The threads asked for, or with 0 every CPU the process may run on.
inline unsigned ThreadsOf(unsigned asked) { return ToolThreads(asked); }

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
    const auto extra = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 1, threads)) - 1;
    std::vector<std::thread> pool = StartThreads(extra, work);
    work();
    for (auto& thread : pool) thread.join();
}

}  // namespace pravex::survey
