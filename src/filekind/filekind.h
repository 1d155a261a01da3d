// The kind of file a name stands for, and opening a file to read only where
// its kind may be read: a regular file, and where the reader takes a stream,
// a pipe or FIFO. A directory, a device, a socket and a file of the kernel's
// /proc or /sys (made up as it is read: /proc/self/mem, /proc/kmsg) are
// refused before a byte is read.
#pragma once

#include <stdexcept>
#include <string>

#include <sys/types.h>

namespace pravex {

enum class FileKind { Missing, Regular, Directory, CharDevice, BlockDevice, Fifo, Socket, Other };

FileKind KindOfMode(mode_t mode);
// "a directory", "a FIFO", ...: how a message names the kind.
const char* KindName(FileKind kind);

// The words of a refusal to open a file, before its reason.
inline constexpr char kFileAccessDeniedText[] = "File access denied";

enum class PipeRule {
    Refuse,  // a FIFO is refused, never waited on
    Read,    // a pipe or FIFO is read as a stream (opening a FIFO waits for its writer)
};

// Why a file could not be opened: the system's error, or a refusal of its
// kind (error() 0), whose message is the reason ("it is a directory, not a
// regular file").
class FileOpenError : public std::runtime_error {
public:
    FileOpenError(int error, const std::string& message) : std::runtime_error(message), error_(error) {}
    int error() const { return error_; }
    bool refused() const { return error_ == 0; }
private:
    int error_;
};

// A descriptor open for reading only (close-on-exec, never a controlling
// terminal); the kind is looked at before the open and again on what was
// opened, so a file swapped in between is refused as well.
int OpenForReading(const std::string& path, PipeRule pipes);

}  // namespace pravex
