#include "scenario/savetarget.h"

#include <cerrno>
#include <charconv>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace pravex {

namespace {

// As many links as the kernel follows before it reports a loop.
constexpr int kMaxLinks = 40;

std::string LinkText(const std::string& link)
{
    char text[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), text, sizeof text);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) return {};
    return std::string(text, static_cast<std::size_t>(n));
}

// Follows the links one by one, so that a descriptor's name is seen even
// when it is reached through another link (/dev/stdout -> /proc/self/fd/1).
std::string FinalName(const std::string& path, int& descriptor)
{
    std::string name = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        descriptor = DescriptorOfName(name);
        if (descriptor >= 0) return name;
        struct stat info{};
        if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
        const std::string text = LinkText(name);
        if (text.empty()) return name;
        name = text.front() == '/' ? text : FolderOf(name) + "/" + text;
    }
    return name;  // a loop, which stat() reports
}

}  // namespace

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

int DescriptorOfName(const std::string& path)
{
    const std::string prefixes[] = {"/proc/self/fd/", "/proc/thread-self/fd/",
                                    "/proc/" + std::to_string(::getpid()) + "/fd/", "/dev/fd/"};
    for (const std::string& prefix : prefixes) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        const char* first = path.data() + prefix.size();
        const char* last = path.data() + path.size();
        int descriptor = -1;
        const auto [end, error] = std::from_chars(first, last, descriptor);
        if (first != last && *first >= '0' && *first <= '9' && error == std::errc() && end == last) return descriptor;
    }
    return -1;
}

SaveTarget FindSaveTarget(const std::string& path)
{
    SaveTarget target;
    target.file = FinalName(path, target.descriptor);
    if (target.descriptor >= 0) return target;
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0)
        target.kind = KindOfMode(info.st_mode);
    else if (errno != ENOENT)
        target.error = errno;
    return target;
}

}  // namespace pravex
