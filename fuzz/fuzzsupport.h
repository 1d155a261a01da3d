// What the fuzz targets share: a folder of their own for every file they
// write, a check that stops the fuzzer, counts of what was checked, and the
// tests' support (the reference report's text).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "report/report.h"
#include "support/testsupport.h"

namespace pravex::fuzz {

// Stops the run with the reason: libFuzzer keeps the input that did it.
inline void Require(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// A fresh folder under TMPDIR (or /tmp), removed when the fuzzer ends.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pravex-fuzz-XXXXXX").string();
        Require(::mkdtemp(pattern.data()) != nullptr, "cannot make the temporary folder");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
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

// The one folder of the run.
inline const TempFolder& Folder()
{
    static const TempFolder folder;
    return folder;
}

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

// The reference report as the report file holds it (the tests' own).
using testsupport::ReferenceText;

}  // namespace pravex::fuzz
