#include "scenario/atomicfile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scenario/tempnames.h"

namespace pravex {

namespace {

constexpr char kCannotCreate[] = "Cannot create file ";
constexpr char kCannotWrite[] = "Cannot write file ";
constexpr char kCannotReplace[] = "Cannot replace file ";
constexpr char kReadOnly[] = "File access denied";
constexpr char kLinkLoop[] = "Invalid filename";  // as loading words ELOOP
constexpr char kNoReader[] = "nobody reads the FIFO";
constexpr char kDiskFull[] = "Disk full";
constexpr int kNameAttempts = 100;

constexpr char kTemporaryEnd[] = ".tmp";
constexpr std::size_t kTemporaryExtra = 12;  // ".", ".XXXXXX" and ".tmp" around NAME
constexpr long kUsualNameMax = 255;           // where the folder does not say

// The longest name the folder holds, in bytes.
std::size_t NameMax(const std::string& folder)
{
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return static_cast<std::size_t>(max > 0 ? max : kUsualNameMax);
}

// NAME cut so that ".NAME.XXXXXX.tmp" fits in the folder, at a character's
// start so that a UTF-8 name stays readable; the random part keeps it unique.
std::string TemporaryStem(const std::string& name, std::size_t nameMax)
{
    if (name.size() + kTemporaryExtra <= nameMax) return name;
    std::size_t keep = nameMax > kTemporaryExtra ? nameMax - kTemporaryExtra : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep);
}

// ".NAME.XXXXXX.tmp" beside the target, NAME shortened where the whole would
// be too long for the folder (a target name of 244 to 255 bytes).
std::string FreshTemporaryName(const std::string& target)
{
    static thread_local std::mt19937 pick(std::random_device{}());
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(pick() & 0xFFFFFF));
    const std::string folder = FolderOf(target);
    const std::string stem = TemporaryStem(target.substr(target.find_last_of('/') + 1), NameMax(folder));
    return folder + "/." + stem + "." + suffix + kTemporaryEnd;
}

bool IsAccessError(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// A write with SIGPIPE held back in this thread (SIGPIPE for a write is sent
// to the writing thread): a vanished reader gives EPIPE and no signal stays
// pending unless one was pending before.
ssize_t WriteWithoutSigpipe(int fd, const char* data, std::size_t size)
{
    sigset_t pipe, old, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    const ssize_t n = ::write(fd, data, size);
    const int error = errno;
    if (n < 0 && error == EPIPE && !wasPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return n;
}

std::string ReasonText(AtomicFileError::Refusal refusal, FileKind kind, int error)
{
    using Refusal = AtomicFileError::Refusal;
    switch (refusal) {
    case Refusal::Kind: return std::string("it is ") + KindName(kind);
    case Refusal::ReadOnly: return kReadOnly;
    case Refusal::LinkLoop: return kLinkLoop;
    case Refusal::NoReader: return kNoReader;
    case Refusal::None: break;
    }
    if (error == ENOSPC || error == EDQUOT) return kDiskFull;
    return std::strerror(error);
}

}  // namespace

AtomicFileError::AtomicFileError(Stage stage, int error, const std::string& path)
    : std::runtime_error(path + ": " + ReasonText(Refusal::None, FileKind::Missing, error)), stage_(stage),
      error_(error)
{
}

AtomicFileError::AtomicFileError(Refusal refusal, FileKind kind, const std::string& path)
    : std::runtime_error(path + ": " + ReasonText(refusal, kind, 0)), stage_(Stage::Create), error_(0),
      refusal_(refusal), kind_(kind)
{
}

std::string AtomicFileError::Reason() const { return ReasonText(refusal_, kind_, error_); }

AtomicFile::AtomicFile(std::string path, SaveOptions options) : path_(std::move(path))
{
    using Refusal = AtomicFileError::Refusal;
    const SaveTarget target = FindSaveTarget(path_);
    target_ = target.file;
    if (target.descriptor >= 0) {
        OpenDescriptor(target.descriptor);
        quietPipe_ = options.fifo == FifoOpen::RefuseWithoutReader;
        return;
    }
    if (target.error == ELOOP) throw AtomicFileError(Refusal::LinkLoop, target.kind, path_);
    if (target.error != 0) throw AtomicFileError(AtomicFileError::Stage::Create, target.error, path_);
    replacing_ = target.kind != FileKind::Missing;
    switch (target.kind) {
    case FileKind::Missing: break;
    case FileKind::Regular:
    case FileKind::CharDevice:
    case FileKind::Fifo:
        // As the kernel decides it: the effective user, root past the mode bits.
        if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
            if (IsAccessError(errno)) throw AtomicFileError(Refusal::ReadOnly, target.kind, path_);
            throw AtomicFileError(AtomicFileError::Stage::Create, errno, path_);
        }
        if (target.kind == FileKind::Regular) break;
        OpenDirect(target.kind, options.fifo);
        return;
    default: throw AtomicFileError(Refusal::Kind, target.kind, path_);
    }
    OpenTemporary(options.unnamedTemporary);
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::OpenDescriptor(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0) throw AtomicFileError(AtomicFileError::Stage::Create, errno, path_);
    if ((flags & O_ACCMODE) == O_RDONLY)
        throw AtomicFileError(AtomicFileError::Refusal::ReadOnly, FileKind::Other, path_);
    // A copy of it: the same open file, so the bytes go on from its offset.
    fd_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) throw AtomicFileError(AtomicFileError::Stage::Create, errno, path_);
    mode_ = Mode::Direct;
}

void AtomicFile::OpenDirect(FileKind kind, FifoOpen fifo)
{
    const bool noWait = kind == FileKind::Fifo && fifo == FifoOpen::RefuseWithoutReader;
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (noWait ? O_NONBLOCK : 0);
    do fd_ = ::open(path_.c_str(), flags);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0 && noWait && errno == ENXIO)
        throw AtomicFileError(AtomicFileError::Refusal::NoReader, kind, path_);
    if (fd_ < 0 && IsAccessError(errno)) throw AtomicFileError(AtomicFileError::Refusal::ReadOnly, kind, path_);
    if (fd_ < 0) throw AtomicFileError(AtomicFileError::Stage::Create, errno, path_);
    // The reader is there: from now on the writes wait for it as usual.
    if (noWait) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    mode_ = Mode::Direct;
    quietPipe_ = fifo == FifoOpen::RefuseWithoutReader;
}

void AtomicFile::OpenTemporary(bool unnamed)
{
    // Linking an unnamed file to a name goes through /proc/self/fd.
    if (unnamed && ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            mode_ = Mode::Unnamed;
            return;
        }
    }
    OpenNamed();
}

void AtomicFile::OpenNamed()
{
    int error = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temp_ = FreshTemporaryName(target_);
        slot_ = ClaimTemporaryName(temp_);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = errno;
        if (fd_ >= 0) {
            MarkTemporaryNameMade(slot_);
            mode_ = Mode::Named;
            return;
        }
        ReleaseTemporaryName(slot_);
        slot_ = -1;
        if (error != EEXIST) break;
    }
    temp_.clear();
    throw AtomicFileError(AtomicFileError::Stage::Create, error, path_);
}

void AtomicFile::Discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    ReleaseTemporaryName(slot_);
    slot_ = -1;
}

void AtomicFile::Fail(AtomicFileError::Stage stage, int error)
{
    Discard();
    // Where no file was there, nothing was to be replaced: the file was not made.
    if (stage == AtomicFileError::Stage::Commit && !replacing_) stage = AtomicFileError::Stage::Create;
    throw AtomicFileError(stage, error, path_);
}

void AtomicFile::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = quietPipe_ ? WriteWithoutSigpipe(fd_, bytes.data(), bytes.size())
                                     : ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor the caller set non-blocking: wait until it takes more.
            pollfd ready{fd_, POLLOUT, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (n <= 0) Fail(AtomicFileError::Stage::Write, n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string AtomicFile::ContentPath() const
{
    return mode_ == Mode::Named ? temp_ : "/proc/self/fd/" + std::to_string(fd_);
}

// Gives the complete unnamed file a fresh temporary name, the one thing a
// rename can move over the target.
void AtomicFile::LinkUnnamed()
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temp_ = FreshTemporaryName(target_);
        slot_ = ClaimTemporaryName(temp_);
        int made = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW);
        if (made != 0 && errno == ENOENT) made = ::linkat(fd_, "", AT_FDCWD, temp_.c_str(), AT_EMPTY_PATH);
        const int error = errno;
        if (made == 0) {
            MarkTemporaryNameMade(slot_);
            return;
        }
        ReleaseTemporaryName(slot_);
        slot_ = -1;
        temp_.clear();
        if (error != EEXIST) Fail(AtomicFileError::Stage::Commit, error);
    }
    Fail(AtomicFileError::Stage::Commit, EEXIST);
}

void AtomicFile::Commit()
{
    if (mode_ == Mode::Direct) {
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0 && errno != EINTR) Fail(AtomicFileError::Stage::Write, errno);
        return;
    }
    struct stat info{};
    if (::stat(target_.c_str(), &info) == 0) ::fchmod(fd_, info.st_mode & 07777);
    if (::fsync(fd_) != 0) Fail(errno == ENOSPC || errno == EDQUOT ? AtomicFileError::Stage::Write
                                                                    : AtomicFileError::Stage::Commit,
                                errno);
    if (mode_ == Mode::Unnamed) LinkUnnamed();
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) Fail(AtomicFileError::Stage::Commit, errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(AtomicFileError::Stage::Commit, errno);
    temp_.clear();
    ReleaseTemporaryName(slot_);
    slot_ = -1;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, SaveOptions options)
{
    AtomicFile file(path, options);
    file.Write(bytes);
    file.Commit();
}

std::string AtomicFileMessage(const AtomicFileError& error, const std::string& name)
{
    switch (error.stage()) {
    // A refused target says why, and so does the system for a file that it
    // could not make.
    case AtomicFileError::Stage::Create: return kCannotCreate + name + ": " + error.Reason();
    case AtomicFileError::Stage::Write: return kCannotWrite + name + ": " + error.Reason();
    case AtomicFileError::Stage::Commit: break;
    }
    return kCannotReplace + name + ": " + error.Reason();
}

}  // namespace pravex
