// What the fuzz targets share: a folder of their own for every file they
// write, a check that stops the fuzzer, counts of what was checked, and the
// tests' support (the reference report's text).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#ifdef PRAVEX_FUZZ_REFERENCE
#include "report/reference/report.h"
#include "support/testsupport.h"
#endif

namespace pravex::fuzz {

// What the input being checked did (the command line and what it wrote),
// shown beside a failed check.
inline std::string& Context()
{
    static std::string context;
    return context;
}

// Stops the run with the reason: libFuzzer keeps the input that did it.
inline void Require(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n%s", what, Context().c_str());
    std::abort();
}

// The run's own folder under TMPDIR (or /tmp), made before the fuzzing
// starts (fuzzsupport.cpp's LLVMFuzzerInitialize) and removed however the
// run ends: libFuzzer ends an interrupted, timed-out or crashed run with
// _Exit, past every destructor, so a guardian process that waits for the
// fuzzer removes it.
const std::filesystem::path& FolderPath();

struct TempFolder {
    std::string File(const char* name) const { return (FolderPath() / name).string(); }
};

// How many inputs reached a check, printed when the fuzzer ends: the
// fuzzer's own figures count every input, most of them refused early.
class Tally {
public:
    explicit Tally(const char* what) : what_(what) {}
    ~Tally() { std::fprintf(stderr, "%llu %s\n", count_, what_); }
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;
    void Add() { ++count_; }

private:
    const char* what_;
    unsigned long long count_ = 0;
};

inline void WriteBytes(const std::string& path, const void* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    Require(static_cast<bool>(out), "cannot write a file in the temporary folder");
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The one folder of the run.
inline const TempFolder& Folder()
{
    static const TempFolder folder;
    return folder;
}

// Points descriptor `fd` at `path` until it ends.
class Redirect {
public:
    Redirect(int fd, const std::string& path) : fd_(fd), saved_(::dup(fd))
    {
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Require(file >= 0 && saved_ >= 0 && ::dup2(file, fd) == fd, "cannot redirect a standard stream");
        ::close(file);
    }
    ~Redirect()
    {
        ::dup2(saved_, fd_);
        ::close(saved_);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    int fd_, saved_;
};

// A program's run in the process as a script sees it.
struct Captured {
    int status = -1;
    std::string out, err;
};

// run(argc, argv) on the program's name and the words, standard output and
// standard error into files of the folder, read back.
template <class Run>
Captured RunCaptured(const char* program, const std::vector<std::string>& words, Run run)
{
    std::vector<std::string> args{program};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = Folder().File("stdout"), err = Folder().File("stderr");
    Captured c;
    {
        std::fflush(stdout);
        const Redirect toOut(STDOUT_FILENO, out), toErr(STDERR_FILENO, err);
        c.status = run(static_cast<int>(args.size()), argv.data());
        std::cout.flush();
        std::cerr.flush();
        std::fflush(stdout);
        std::fflush(stderr);
    }
    c.out = ReadBytes(out);
    c.err = ReadBytes(err);
    Context() = "command line:";
    for (const std::string& a : args) Context() += " [" + a + "]";
    Context() += "\nstatus " + std::to_string(c.status) + "\nstandard output:\n" + c.out.substr(0, 2000) +
                 "\nstandard error:\n" + c.err.substr(0, 2000) + "\n";
    return c;
}

#ifdef PRAVEX_FUZZ_REFERENCE
// The reference report as the report file holds it (the tests' own).
using testsupport::ReferenceText;
#endif

}  // namespace pravex::fuzz
