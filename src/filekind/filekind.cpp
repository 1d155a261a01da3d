#include "filekind/filekind.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace pravex {

FileKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISCHR(mode)) return FileKind::CharDevice;
    if (S_ISBLK(mode)) return FileKind::BlockDevice;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

const char* KindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Missing: return "a missing file";
    case FileKind::Regular: return "a regular file";
    case FileKind::Directory: return "a directory";
    case FileKind::CharDevice: return "a character device";
    case FileKind::BlockDevice: return "a block device";
    case FileKind::Fifo: return "a FIFO";
    case FileKind::Socket: return "a socket";
    case FileKind::Other: break;
    }
    return "not a file";
}

namespace {

constexpr char kNotRegular[] = ", not a regular file";
constexpr char kNotRegularOrPipe[] = ", not a regular file or a pipe";

const char* NotReadable(PipeRule pipes) { return pipes == PipeRule::Read ? kNotRegularOrPipe : kNotRegular; }

void RefuseUnreadable(mode_t mode, PipeRule pipes)
{
    const FileKind kind = KindOfMode(mode);
    if (kind == FileKind::Regular || (kind == FileKind::Fifo && pipes == PipeRule::Read)) return;
    throw FileOpenError(0, std::string("it is ") + KindName(kind) + NotReadable(pipes));
}

// The kernel's own file systems, where a "regular" file is made up as it is
// read and reading can take something away (/proc/kmsg hands its bytes to
// one reader only): "/proc" or "/sys", or nothing for a stored file.
const char* KernelFileSystem(const struct statfs& where)
{
    switch (where.f_type) {
    case PROC_SUPER_MAGIC: return "/proc";
    case SYSFS_MAGIC: return "/sys";
    default: return nullptr;
    }
}

void RefuseKernelFile(const struct statfs& where, PipeRule pipes)
{
    if (const char* system = KernelFileSystem(where))
        throw FileOpenError(0, std::string("it is a kernel file on ") + system + NotReadable(pipes));
}

// What was opened, looked at again: the name may have been given to another
// file between the look and the open.
void CheckOpened(int fd, PipeRule pipes)
{
    struct stat info{};
    if (::fstat(fd, &info) != 0) throw FileOpenError(errno, std::strerror(errno));
    RefuseUnreadable(info.st_mode, pipes);
    struct statfs where{};
    if (::fstatfs(fd, &where) != 0) throw FileOpenError(errno, std::strerror(errno));
    RefuseKernelFile(where, pipes);
}

}  // namespace

int OpenForReading(const std::string& path, PipeRule pipes)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) throw FileOpenError(errno, std::strerror(errno));
    RefuseUnreadable(info.st_mode, pipes);
    struct statfs where{};
    if (::statfs(path.c_str(), &where) == 0) RefuseKernelFile(where, pipes);
    // A regular file is opened without waiting, so that a FIFO or a device
    // put in its place meanwhile cannot hold the open; a FIFO read as a
    // stream waits for its writer, as any reader of one does.
    const int wait = S_ISFIFO(info.st_mode) ? 0 : O_NONBLOCK;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | wait);
    if (fd < 0) throw FileOpenError(errno, std::strerror(errno));
    try {
        CheckOpened(fd, pipes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

}  // namespace pravex
