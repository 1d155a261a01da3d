// The one parallel loop of the computations: work taken in order by a few
// threads, the calling one among them, and a failure on any of them carried
// back to the caller.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "cpus/cpus.h"

namespace pravex {

// The first exception of several threads, kept for the one that waits for
// them (an exception leaving a thread's body would end the program).
class FirstFailure {
public:
    // Keeps the exception being handled unless one is kept already; call it
    // only inside a catch block.
    void Keep();
    bool Failed() const { return failed_.load(std::memory_order_acquire); }
    // Throws the kept exception, if any.
    void Rethrow() const;

private:
    std::atomic<bool> failed_{false};
    mutable std::mutex lock_;
    std::exception_ptr first_;
};

// fn(i) for i = 0 .. count - 1, taken one at a time in order by up to
// `threads` threads; none is taken once stop() holds or a call has thrown.
// A thread that cannot start leaves its share to the others (the calling
// thread always works). The first exception a call throws, on any thread,
// is thrown here once every thread has ended.
template <class Fn, class Stop>
void ForEachIndex(std::int64_t count, unsigned threads, Fn fn, Stop stop)
{
    std::atomic<std::int64_t> next{0};
    FirstFailure failure;
    auto work = [&] {
        try {
            for (std::int64_t i; !failure.Failed() && !stop() && (i = next++) < count;) fn(i);
        } catch (...) {
            failure.Keep();
        }
    };
    const auto extra = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 1, std::max(threads, 1u))) - 1;
    std::vector<std::thread> pool = StartThreads(extra, work);
    work();
    for (auto& thread : pool) thread.join();
    failure.Rethrow();
}

}  // namespace pravex
