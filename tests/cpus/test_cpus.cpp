// The CPUs a computation takes: the quota of a cpu.max text, the affinity
// mask, a window's one fewer; starting threads where the system refuses some;
// the parallel loop carrying a failure on any thread to its caller.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <latch>
#include <mutex>
#include <new>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cpus/cpus.h"
#include "cpus/parallel.h"
#include "support/testsupport.h"

namespace pravex {
namespace {

class CpusTest : public ::testing::Test {
protected:
    // A cpu.max file in the test's own folder.
    std::string CpuMax(const std::string& text)
    {
        const std::string path = folder_ + "/cpu.max";
        std::ofstream(path) << text;
        return path;
    }
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("pravex-cpus-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
};

// Values as the kernel writes the file: "QUOTA PERIOD" in microseconds, or
// "max PERIOD"; ceil(QUOTA / PERIOD) worked by hand.
TEST(CpuQuota, CeilingOfQuotaOverPeriodAtLeastOne)
{
    const struct {
        const char* text;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"max 100000\n", std::nullopt},       // no limit
        {"100000 100000\n", 1u},              // exactly one CPU
        {"150000 100000\n", 2u},              // one and a half: two
        {"200000 100000", 2u},                // without the line end
        {"200001 100000\n", 3u},              // a microsecond over two
        {"1000 100000\n", 1u},                // a hundredth: still one
        {"1 1000000\n", 1u},
        {"1500000 1000000\n", 2u},
        {"", std::nullopt},
        {"100000\n", std::nullopt},           // no period
        {"100000 0\n", std::nullopt},         // a period of 0
        {"-5 100000\n", std::nullopt},
        {"lots 100000\n", std::nullopt},
        {"100000 100000 7\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CpuQuota(c.text), c.cpus) << '"' << c.text << '"';
}

TEST_F(CpusTest, AffinityCappedByTheQuotaWhereOneIsSet)
{
    for (int count : {1, 2, 3}) {
        const testsupport::ConfinedTo confined(count);
        if (!confined.Active()) continue;  // fewer CPUs than that to confine the test to
        const unsigned cpus = static_cast<unsigned>(count);
        EXPECT_EQ(AvailableCpus(folder_ + "/none"), cpus) << "no cpu.max file";
        EXPECT_EQ(AvailableCpus(CpuMax("max 100000\n")), cpus) << "no limit";
        EXPECT_EQ(AvailableCpus(CpuMax("100000 100000\n")), 1u) << "a quota of one CPU";
        EXPECT_EQ(AvailableCpus(CpuMax("250000 100000\n")), std::min(cpus, 3u)) << "a quota of 2.5 CPUs";
        EXPECT_EQ(AvailableCpus(CpuMax("garbled\n")), cpus);
        EXPECT_EQ(ToolThreads(), AvailableCpus());
        EXPECT_EQ(ToolThreads(7), 7u);
        // A window's job leaves the window a CPU, and has at least one.
        EXPECT_EQ(WindowJobThreads(), std::max(1u, AvailableCpus() - 1));
    }
}

TEST(AvailableCpus, NeverMoreThanTheAffinityMask)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
    EXPECT_LE(AvailableCpus(), static_cast<unsigned>(CPU_COUNT(&mask)));
    EXPECT_GE(AvailableCpus(), 1u);
}

// A factory that starts the first `allowed` threads and then refuses, as
// the system does at the user's thread limit.
std::atomic<int> allowedStarts{0};
std::thread Refusing(std::function<void()> body)
{
    if (allowedStarts.fetch_sub(1) <= 0) throw std::system_error(EAGAIN, std::generic_category(), "thread");
    return std::thread(std::move(body));
}

TEST(StartThreads, TakesTheThreadsTheSystemGives)
{
    for (int allowed : {0, 1, 3, 8}) {
        allowedStarts = allowed;
        const ThreadFactory before = SetThreadFactory(&Refusing);
        std::atomic<int> ran{0};
        std::vector<std::thread> threads = StartThreads(5, [&ran] { ++ran; });
        SetThreadFactory(before);
        for (auto& thread : threads) thread.join();
        const int expected = std::min(allowed, 5);
        EXPECT_EQ(threads.size(), static_cast<std::size_t>(expected)) << allowed << " allowed";
        EXPECT_EQ(ran.load(), expected) << allowed << " allowed";
    }
}

// A failure on a thread other than the caller's is thrown to the caller
// (it would end the program), whatever it is: the two tasks meet at a latch,
// so each runs on a thread of its own, and the one off the calling thread
// throws.
TEST(ForEachIndex, CarriesAWorkersExceptionToTheCaller)
{
    const std::thread::id caller = std::this_thread::get_id();
    const auto run = [&](auto failure) {
        std::latch met(2);
        ForEachIndex(
            2, 2,
            [&](std::int64_t) {
                met.arrive_and_wait();
                if (std::this_thread::get_id() != caller) throw failure;
            },
            [] { return false; });
    };
    EXPECT_THROW(run(std::bad_alloc()), std::bad_alloc);
    EXPECT_THROW(run(std::runtime_error("task failed")), std::runtime_error);
    EXPECT_THROW(run(42), int);
}

// After a failure no index is taken. On one thread: the indices up to the
// failing one ran, none after. On two: the worker's thread is held until
// the caller's task has seen it end (its body returns only after keeping
// the failure), so the caller must stop at once.
std::latch* workerEnded = nullptr;
std::thread SignallingEnd(std::function<void()> body)
{
    return std::thread([body = std::move(body)] {
        body();
        workerEnded->count_down();
    });
}

TEST(ForEachIndex, TakesNoIndexAfterAFailure)
{
    for (const int failing : {0, 3, 9}) {
        std::vector<std::int64_t> ran;
        EXPECT_THROW(ForEachIndex(
                         10, 1,
                         [&](std::int64_t i) {
                             ran.push_back(i);
                             if (i == failing) throw std::bad_alloc();
                         },
                         [] { return false; }),
                     std::bad_alloc);
        EXPECT_EQ(ran.size(), static_cast<std::size_t>(failing + 1)) << "failing at " << failing;
    }
    std::latch ended(1), met(2);
    workerEnded = &ended;
    const ThreadFactory before = SetThreadFactory(&SignallingEnd);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> ran{0};
    EXPECT_THROW(ForEachIndex(
                     1000, 2,
                     [&](std::int64_t i) {
                         ++ran;
                         if (i >= 2) return;
                         met.arrive_and_wait();
                         if (std::this_thread::get_id() != caller) throw std::bad_alloc();
                         ended.wait();
                     },
                     [] { return false; }),
                 std::bad_alloc);
    SetThreadFactory(before);
    EXPECT_EQ(ran.load(), 2);
}

// Without a failure every index runs once, on as many threads as asked.
TEST(ForEachIndex, RunsEveryIndexOnce)
{
    for (const unsigned threads : {1u, 2u, 5u}) {
        std::mutex lock;
        std::vector<int> seen(100, 0);
        ForEachIndex(
            100, threads,
            [&](std::int64_t i) {
                const std::lock_guard<std::mutex> guard(lock);
                ++seen[static_cast<std::size_t>(i)];
            },
            [] { return false; });
        EXPECT_EQ(seen, std::vector<int>(100, 1)) << threads << " threads";
    }
}

}  // namespace
}  // namespace pravex
