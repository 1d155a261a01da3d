// The words for an exception that ends a computation, and a tool's main
// that says them (on standard error, with its status) instead of ending by
// terminate.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "failure/failuretext.h"
#include "support/testsupport.h"

namespace pravex {
namespace {

namespace fs = std::filesystem;

TEST(FailureText, AFailedAllocationIsNotEnoughMemory)
{
    EXPECT_EQ(FailureText(std::bad_alloc()), "not enough memory");
    EXPECT_EQ(FailureText(std::bad_array_new_length()), "not enough memory");
    EXPECT_EQ(FailureText(std::runtime_error("disk on fire")), "disk on fire");
    EXPECT_EQ(FailureText(std::length_error("vector::reserve")), "vector::reserve");
}

// What GuardedMain writes to standard error, read back from a file in the
// test's own folder, and its status.
class GuardedMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("pravex-failure-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    struct Outcome {
        int status;
        std::string err;
    };
    Outcome Run(int (*run)(int, char**))
    {
        const std::string path = (dir_ / "stderr").string();
        std::fflush(stderr);
        const int saved = ::dup(2);
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, 2);
        ::close(file);
        char name[] = "tool";
        char* argv[] = {name, nullptr};
        const int status = GuardedMain("pravex-tool", 7, run, 1, argv);
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        return {status, testsupport::ReadFile(path)};
    }

    fs::path dir_;
};

TEST_F(GuardedMainTest, SaysTheFailureWithItsStatus)
{
    struct Case {
        int (*run)(int, char**);
        int status;
        const char* err;
    };
    const Case cases[] = {
        {[](int, char**) -> int { throw std::bad_alloc(); }, 7, "pravex-tool: not enough memory\n"},
        {[](int, char**) -> int { throw std::runtime_error("no such thing"); }, 7, "pravex-tool: no such thing\n"},
        {[](int argc, char**) { return argc + 2; }, 3, ""},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.run);
        EXPECT_EQ(o.status, c.status) << c.err;
        EXPECT_EQ(o.err, c.err);
    }
}

}  // namespace
}  // namespace pravex
