// The run's folder and the guardian that removes it.
#include "fuzzsupport.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

namespace pravex::fuzz {
namespace {

std::filesystem::path& FolderStore()
{
    static std::filesystem::path folder;
    return folder;
}

volatile sig_atomic_t fuzzer = 0;

// The guardian passes what would end it on to the fuzzer, which ends first.
void PassOn(int signal) { ::kill(static_cast<pid_t>(fuzzer), signal); }

// In the guardian: waits for the fuzzer, removes the folder and ends as the
// fuzzer ended (a signal's death as 128 plus the signal, as a shell says it).
[[noreturn]] void Guard(pid_t child)
{
    fuzzer = child;
    struct sigaction pass{};
    pass.sa_handler = PassOn;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &pass, nullptr);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(FolderStore(), ignored);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

const std::filesystem::path& FolderPath()
{
    Require(!FolderStore().empty(), "the folder is made at the start (LLVMFuzzerInitialize)");
    return FolderStore();
}

}  // namespace pravex::fuzz

// libFuzzer calls it once, before the first input: the folder, then the
// guardian (the parent) and the fuzzer (the child, which goes on).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace pravex::fuzz;
    std::string pattern = (std::filesystem::temp_directory_path() / "pravex-fuzz-XXXXXX").string();
    Require(::mkdtemp(pattern.data()) != nullptr, "cannot make the temporary folder");
    FolderStore() = pattern;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    Require(child >= 0, "cannot start the fuzzer's process");
    if (child > 0) Guard(child);
    return 0;
}
