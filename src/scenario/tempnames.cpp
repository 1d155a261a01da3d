#include "scenario/tempnames.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace pravex {

namespace {

enum SlotState : int { kFree, kClaimed, kMade };

struct Slot {
    std::atomic<int> state{kFree};
    char name[PATH_MAX]{};
};

// More saves than this at once in one process go unguarded.
constexpr std::size_t kSlots = 8;
std::array<Slot, kSlots> slots;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots' states");

// Every signal whose default action ends the process, but SIGKILL, which
// cannot be caught; the real-time signals are added at run time.
constexpr std::array kCleanedSignals{SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                                     SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM,
                                     SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
                                     SIGSYS};

sigset_t CleanedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCleanedSignals) sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
    return set;
}

// Async-signal-safe: atomic loads, unlink and raise only. SA_RESETHAND has
// restored the default action, so the raised signal ends the process as it
// would have without the handler (a fault's signal comes again when the
// faulting instruction runs again).
extern "C" void RemoveTemporariesAndEnd(int signal)
{
    const int saved = errno;
    for (Slot& slot : slots)
        if (slot.state.load() == kMade) ::unlink(slot.name);
    errno = saved;
    ::raise(signal);
}

void InstallHandlers()
{
    const sigset_t cleaned = CleanedSignals();
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (sigismember(&cleaned, signal) != 1) continue;
        struct sigaction old{};
        if (::sigaction(signal, nullptr, &old) != 0) continue;
        // An ignored signal stays ignored; a program's own handler stays its own.
        if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction action{};
        action.sa_handler = RemoveTemporariesAndEnd;
        action.sa_mask = cleaned;
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

int ClaimTemporaryName(const std::string& name)
{
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    if (name.size() >= PATH_MAX) return -1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kClaimed)) continue;
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
        return static_cast<int>(i);
    }
    return -1;
}

void MarkTemporaryNameMade(int slot)
{
    if (slot >= 0) slots[static_cast<std::size_t>(slot)].state.store(kMade);
}

void ReleaseTemporaryName(int slot)
{
    if (slot >= 0) slots[static_cast<std::size_t>(slot)].state.store(kFree);
}

}  // namespace pravex
