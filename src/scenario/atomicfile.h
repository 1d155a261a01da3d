// Saving a file safely, by what the name stands for (stat() through links):
// - a regular file, or no file yet: the new content goes to a temporary file
//   in the target's folder that has no name until it is complete (O_TMPFILE;
//   a named ".NAME.XXXXXX.tmp" where the file system lacks it, NAME cut short
//   where the whole would not fit in a name), is flushed to disk, given a
//   fresh temporary name and renamed over the target at once.
//   A symbolic link is followed: the file it names is replaced (created when
//   the link dangles) and the link stays. A failure at any step leaves the
//   previous file as it was and removes the temporary file; so does every
//   signal whose default action ends the process, but SIGKILL (see tempnames.h).
// - a character device or a FIFO: written in place, as any Unix tool writes
//   to it.
// - this process's descriptor, named through /proc/self/fd or /dev/fd (as
//   /dev/stdout is): written through that descriptor, at its offset.
// - anything else (a directory, a socket, a block device), a link loop, or an
//   existing target the user may not write: refused before anything is made.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "scenario/savetarget.h"

namespace pravex {

// How a FIFO is opened. A program that must not wait (the desktop program)
// refuses a FIFO that nobody reads, and a reader of a FIFO or a descriptor
// that goes away while it writes is a write error instead of SIGPIPE. A
// filter waits for a reader, as cat does, and SIGPIPE ends it as it ends any
// filter.
enum class FifoOpen { RefuseWithoutReader, WaitForReader };

struct SaveOptions {
    FifoOpen fifo = FifoOpen::RefuseWithoutReader;
    // O_TMPFILE where the file system has it; off, the named temporary file
    // is used (the tests use this to reach that path).
    bool unnamedTemporary = true;
};

class AtomicFileError : public std::runtime_error {
public:
    enum class Stage { Create, Write, Commit };
    // Why a target was refused before anything was written (stage Create).
    enum class Refusal { None, Kind, ReadOnly, LinkLoop, NoReader };
    AtomicFileError(Stage stage, int error, const std::string& path);
    AtomicFileError(Refusal refusal, FileKind kind, const std::string& path);
    Stage stage() const { return stage_; }
    int error() const { return error_; }  // errno; ENOSPC for a short write
    Refusal refusal() const { return refusal_; }
    FileKind kind() const { return kind_; }
    // The cause in words: a refusal's own ("it is a directory", "File access
    // denied", "Invalid filename", "nobody reads the FIFO"), "Disk full" for
    // a full device, otherwise the system's text for the error.
    std::string Reason() const;

private:
    Stage stage_;
    int error_;
    Refusal refusal_ = Refusal::None;
    FileKind kind_ = FileKind::Missing;
};

class AtomicFile {
public:
    explicit AtomicFile(std::string path, SaveOptions options = {});  // opens what the bytes go to
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // without Commit: removes the temporary file

    void Write(std::string_view bytes);
    void Commit();  // flush, keep the target's permissions, rename over it
    const std::string& path() const { return path_; }
    // A name that opens what the bytes go to, for a writer that takes only
    // a name (the printer's PDF engine): the named temporary file, else
    // /proc/self/fd/N of the open file.
    std::string ContentPath() const;

private:
    enum class Mode { Unnamed, Named, Direct };
    void OpenDescriptor(int descriptor);
    void OpenDirect(FileKind kind, FifoOpen fifo);
    void OpenTemporary(bool unnamed);
    void OpenNamed();
    void LinkUnnamed();
    void Fail(AtomicFileError::Stage stage, int error);
    void Discard();

    std::string path_;    // what the caller named
    std::string target_;  // where the bytes go: the file a symbolic link names
    std::string temp_;    // the temporary file's name, once it has one
    int fd_ = -1;
    int slot_ = -1;       // the temporary name's place in the signal handler's list
    Mode mode_ = Mode::Named;
    bool quietPipe_ = false;  // a vanished reader is EPIPE, not SIGPIPE
    bool replacing_ = false;  // a file was there to replace
};

// The whole content in one go.
void WriteFileAtomically(const std::string& path, std::string_view bytes, SaveOptions options = {});

// How both front ends word a failure to save a file under the name the user
// gave: "Cannot create file NAME" (with ": reason" for a refused target;
// also a failure to put the complete file in place where none was before),
// "Cannot write file NAME: reason" or "Cannot replace file NAME: reason", the
// reason being AtomicFileError::Reason() (the system's text in the C
// library's locale where no word of our own fits).
std::string AtomicFileMessage(const AtomicFileError& error, const std::string& name);

}  // namespace pravex
