#include "cpus/cpus.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>

namespace pravex {

namespace {

constexpr std::string_view kNoLimit = "max";

std::optional<std::uint64_t> WholeNumber(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

unsigned AffinityCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::thread PlainThread(std::function<void()> body) { return std::thread(std::move(body)); }

std::atomic<ThreadFactory> factory{&PlainThread};

}  // namespace

// ceil(quota / period) = (quota + period - 1) / period for whole numbers;
// exact in 64 bits for the kernel's ranges (both below 2^53).
std::optional<unsigned> CpuQuota(std::string_view cpuMax)
{
    while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' ')) cpuMax.remove_suffix(1);
    const std::size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view quotaText = cpuMax.substr(0, space);
    if (quotaText == kNoLimit) return std::nullopt;
    const auto quota = WholeNumber(quotaText);
    const auto period = WholeNumber(cpuMax.substr(space + 1));
    if (!quota || !period || *period == 0 || *quota > (std::uint64_t{1} << 53) || *period > (std::uint64_t{1} << 53))
        return std::nullopt;
    const std::uint64_t cpus = (*quota + *period - 1) / *period;
    return static_cast<unsigned>(std::clamp<std::uint64_t>(cpus, 1, 1u << 20));
}

unsigned AvailableCpus(const std::string& cpuMaxPath)
{
    const unsigned affinity = AffinityCpus();
    std::ifstream in(cpuMaxPath);
    if (!in) return affinity;
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::optional<unsigned> quota = CpuQuota(text);
    return quota ? std::min(affinity, *quota) : affinity;
}

unsigned ToolThreads(unsigned requested) { return requested != 0 ? requested : AvailableCpus(); }

unsigned WindowJobThreads() { return std::max(1u, AvailableCpus() - 1); }

ThreadFactory SetThreadFactory(ThreadFactory next) { return factory.exchange(next != nullptr ? next : &PlainThread); }

std::vector<std::thread> StartThreads(std::size_t count, const std::function<void()>& body)
{
    std::vector<std::thread> threads;
    threads.reserve(count);
    const ThreadFactory start = factory.load();
    for (std::size_t i = 0; i < count; ++i) {
        try {
            threads.push_back(start(body));
        } catch (const std::system_error&) {
            break;  // the system gives no more: the started ones do the work
        } catch (const std::bad_alloc&) {
            break;  // nor memory for one more
        }
    }
    return threads;
}

}  // namespace pravex
