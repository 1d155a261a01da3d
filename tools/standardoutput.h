// Standard output as the command-line tools write it.
#pragma once

#include <stdexcept>
#include <string_view>

namespace pravex {

// "standard output: write failed: REASON", the reason worded as a failed save
// words it ("Disk full", "Broken pipe", "Bad file descriptor").
class StandardOutputError : public std::runtime_error {
public:
    explicit StandardOutputError(int error);
    int error() const { return error_; }

private:
    int error_;
};

// All the bytes to descriptor 1, past stdio's buffer. A descriptor left
// non-blocking (O_NONBLOCK, shared with a slow reader's pipe) is waited on
// when it is full, as a blocking one would be; an interrupted write goes on.
// A vanished reader ends the process by SIGPIPE, as it ends any filter, or,
// where SIGPIPE is ignored, is the error EPIPE.
void WriteStandardOutput(std::string_view bytes);

}  // namespace pravex
