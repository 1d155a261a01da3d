#include "atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pravex {

namespace {

constexpr char kCannotCreate[] = "Cannot create file ";
constexpr char kCannotWrite[] = "Cannot write file ";
constexpr char kCannotReplace[] = "Cannot replace file ";

}  // namespace

AtomicFileError::AtomicFileError(Stage stage, int error, const std::string& path)
    : std::runtime_error(path + ": " + std::strerror(error)), stage_(stage), error_(error)
{
}

namespace {

std::string Folder(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)), target_(path_)
{
    // Saving through a symbolic link replaces the file it names, not the link.
    char resolved[PATH_MAX];
    struct stat link{};
    if (::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(path_.c_str(), resolved))
        target_ = resolved;

    struct stat info{};
    if (::stat(target_.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw AtomicFileError(AtomicFileError::Stage::Create, EISDIR, path_);

    std::random_device seed;
    std::mt19937 pick(seed());
    const std::string stem = Folder(target_) + "/." + target_.substr(target_.find_last_of('/') + 1) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(pick() & 0xFFFFFF));
        temp_ = stem + suffix + ".tmp";
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    temp_.clear();
    throw AtomicFileError(AtomicFileError::Stage::Create, error, path_);
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void AtomicFile::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            Discard();
            throw AtomicFileError(AtomicFileError::Stage::Write, error, path_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void AtomicFile::Commit()
{
    struct stat info{};
    if (::stat(target_.c_str(), &info) == 0) ::fchmod(fd_, info.st_mode & 07777);
    int error = 0;
    if (::fsync(fd_) != 0) error = errno;
    if (::close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    if (error == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) {
        Discard();
        throw AtomicFileError(error == ENOSPC || error == EDQUOT ? AtomicFileError::Stage::Write
                                                                  : AtomicFileError::Stage::Commit,
                              error, path_);
    }
    temp_.clear();
}

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    AtomicFile file(path);
    file.Write(bytes);
    file.Commit();
}

std::string AtomicFileMessage(const AtomicFileError& error, const std::string& name)
{
    switch (error.stage()) {
    case AtomicFileError::Stage::Create: return kCannotCreate + name;
    case AtomicFileError::Stage::Write: return kCannotWrite + name + ": " + std::strerror(error.error());
    case AtomicFileError::Stage::Commit: break;
    }
    return kCannotReplace + name + ": " + std::strerror(error.error());
}

}  // namespace pravex
