/*
 * Hands bytes straight to descriptor 1 and turns a lasting failure into an exception carrying the
 * errno value and its worded reason.
 */
#include "tools/standardoutput.h"

#include <cerrno>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "scenario/atomicfile.h"

namespace pravex {

namespace {

constexpr char kStandardOutput[] = "standard output";
constexpr char kWriteFailed[] = "standard output: write failed: ";

std::string ReasonOf(int error)
{
    return AtomicFileError(AtomicFileError::Stage::Write, error, kStandardOutput).Reason();
}

}  // namespace

StandardOutputError::StandardOutputError(int error) : std::runtime_error(kWriteFailed + ReasonOf(error)), error_(error)
{
}

void WriteStandardOutput(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{STDOUT_FILENO, POLLOUT, 0};
            // A hang-up or error event also ends the wait; the repeated write then reports the
            // actual errno.
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        // A write that takes nothing sets no errno, so ENOSPC stands in and the loop cannot spin
        // forever.
        if (n <= 0) throw StandardOutputError(n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace pravex
