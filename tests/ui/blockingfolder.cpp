#include "blockingfolder.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

// No file-system header here: the functions below are declared by hand, so
// that none of the C library's own declarations (or inline wrappers) get in
// the way of defining them.

namespace {

struct State {
    std::mutex mutex;
    std::condition_variable released;
    std::string folder;  // empty: nothing blocks
    bool open = false;   // looks go through
    std::vector<std::string> touched;
};

State& Shared()
{
    static State state;
    return state;
}

// The path with repeated slashes collapsed: Qt writes "//tmp/x" at times.
std::string Collapsed(const char* path)
{
    std::string out;
    for (const char* p = path; *p; ++p)
        if (!(*p == '/' && !out.empty() && out.back() == '/')) out += *p;
    return out;
}

bool Inside(const std::string& path, const std::string& folder)
{
    if (path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

// Records a look at a path inside the folder and holds it until released.
void Look(const char* path)
{
    if (!path) return;
    State& state = Shared();
    std::unique_lock lock(state.mutex);
    if (state.folder.empty()) return;
    const std::string seen = Collapsed(path);
    if (!Inside(seen, state.folder)) return;
    if (std::find(state.touched.begin(), state.touched.end(), seen) == state.touched.end())
        state.touched.push_back(seen);
    const auto watchdog = std::chrono::milliseconds(pravex::guitest::BlockingFolder::kWatchdogMs);
    if (!state.released.wait_for(lock, watchdog, [&state] { return state.open; })) state.open = true;
}

template <typename Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

constexpr int kCurrentFolder = -100;  // AT_FDCWD: a relative path from the working folder

int OpenAt(int folder, const char* path, int flags, unsigned int mode)
{
    Look(path);
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    return real(folder, path, flags, mode);
}

}  // namespace

// The C library's functions through which a program looks at a path.
// Buffers and directory streams pass through as void*: the calls' machine
// interface is the same.
extern "C" {

int statx(int dirfd, const char* path, int flags, unsigned int mask, void* buffer)
{
    Look(path);
    static const auto real = Real<int (*)(int, const char*, int, unsigned int, void*)>("statx");
    return real(dirfd, path, flags, mask, buffer);
}

#define PRAVEX_PATH_AND_BUFFER(name)                                                  \
    int name(const char* path, void* buffer)                                    \
    {                                                                                  \
        Look(path);                                                                    \
        static const auto real = Real<int (*)(const char*, void*)>(#name);     \
        return real(path, buffer);                                                     \
    }
PRAVEX_PATH_AND_BUFFER(stat)
PRAVEX_PATH_AND_BUFFER(lstat)
PRAVEX_PATH_AND_BUFFER(stat64)
PRAVEX_PATH_AND_BUFFER(lstat64)
#undef PRAVEX_PATH_AND_BUFFER

int access(const char* path, int mode)
{
    Look(path);
    static const auto real = Real<int (*)(const char*, int)>("access");
    return real(path, mode);
}

long readlink(const char* path, char* buffer, unsigned long size)
{
    Look(path);
    static const auto real = Real<long (*)(const char*, char*, unsigned long)>("readlink");
    return real(path, buffer, size);
}

char* realpath(const char* path, char* resolved)
{
    Look(path);
    static const auto real = Real<char* (*)(const char*, char*)>("realpath");
    return real(path, resolved);
}

void* opendir(const char* path)
{
    Look(path);
    static const auto real = Real<void* (*)(const char*)>("opendir");
    return real(path);
}

// open's mode argument is there only when the flags create a file; passing
// it on always is harmless, as the C library reads it only then. Every form
// goes to the C library's openat.
#define PRAVEX_OPEN(name, folder, ...)                                           \
    int name(__VA_ARGS__ const char* path, int flags, ...)                        \
    {                                                                             \
        va_list rest;                                                             \
        va_start(rest, flags);                                                    \
        const unsigned int mode = va_arg(rest, unsigned int);                     \
        va_end(rest);                                                             \
        return OpenAt(folder, path, flags, mode);                                 \
    }
PRAVEX_OPEN(open, kCurrentFolder)
PRAVEX_OPEN(open64, kCurrentFolder)
PRAVEX_OPEN(openat, dirfd, int dirfd,)
PRAVEX_OPEN(openat64, dirfd, int dirfd,)
#undef PRAVEX_OPEN
}

namespace pravex::guitest {

BlockingFolder::BlockingFolder(const QString& folder)
{
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    state.folder = Collapsed(folder.toLocal8Bit().constData());
    state.open = false;
    state.touched.clear();
}

BlockingFolder::~BlockingFolder()
{
    Release();
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    state.folder.clear();
}

void BlockingFolder::Release()
{
    State& state = Shared();
    {
        const std::lock_guard lock(state.mutex);
        state.open = true;
    }
    state.released.notify_all();
}

QStringList BlockingFolder::Touched() const
{
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    QStringList touched;
    for (const std::string& path : state.touched) touched << QString::fromLocal8Bit(path.c_str());
    return touched;
}

}  // namespace pravex::guitest
