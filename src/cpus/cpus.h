// How many threads a computation takes: the CPUs this process may run on
// (its affinity mask, capped by a cgroup's CPU quota), not the machine's
// core count, which a process confined by taskset or a container's quota
// would oversubscribe. The command-line tools take all of them; a window's
// job one fewer, so that the window's own thread always has a CPU to paint
// and answer on.
//
// Threads are started through StartThreads, which takes what the system
// gives: a thread that cannot start (too many threads for the user, no
// memory for its stack) means fewer threads, never an abort.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pravex {

// Where the cgroup v2 CPU limit of the process's group is read.
inline constexpr char kCgroupCpuMax[] = "/sys/fs/cgroup/cpu.max";

// The CPU limit of a cpu.max text ("QUOTA PERIOD", both in microseconds, or
// "max PERIOD" for none): ceil(QUOTA / PERIOD), at least 1; none when there
// is no limit or the text is not of that form.
std::optional<unsigned> CpuQuota(std::string_view cpuMax);

// The CPUs the process may run on: those of its affinity mask
// (sched_getaffinity; the machine's count if it cannot be read), at most the
// quota of the cpu.max file at cpuMaxPath where one is set; at least 1.
unsigned AvailableCpus(const std::string& cpuMaxPath = kCgroupCpuMax);

// Threads for a command-line computation: requested, or with 0 every CPU
// the process may run on.
unsigned ToolThreads(unsigned requested = 0);
// Threads for a window's job: one fewer than the CPUs the process may run
// on, at least 1 (the job's threads never include the window's).
unsigned WindowJobThreads();

// Starts a thread running body; a failure throws std::system_error, as
// std::thread's constructor does.
using ThreadFactory = std::thread (*)(std::function<void()> body);
// Replaces the factory StartThreads uses and returns the one before (for
// tests that make starting fail); nullptr restores std::thread.
ThreadFactory SetThreadFactory(ThreadFactory factory);

// Starts up to `count` threads, each running body(); returns those that
// started, fewer when the system refuses one (std::system_error), none when
// it refuses the first (or has no memory for one). The caller joins them.
std::vector<std::thread> StartThreads(std::size_t count, const std::function<void()>& body);

}  // namespace pravex
