// The words for an exception that ends a computation, one wording for the
// command-line tools and the windows alike.
#pragma once

#include <exception>
#include <string>

namespace pravex {

// A failed allocation, in the words the user reads.
inline constexpr char kNotEnoughMemory[] = "not enough memory";

// "not enough memory" for a failed allocation (std::bad_alloc and those
// derived from it), else what() as the exception says it.
std::string FailureText(const std::exception& e);

}  // namespace pravex

namespace pravex {

// A tool's main: run(argc, argv), and an exception that leaves it (out of
// memory while reading the command line, say) said on standard error as
// "program: text" with the exit status `status`, never the program ended
// by terminate.
int GuardedMain(const char* program, int status, int (*run)(int, char**), int argc, char** argv);

}  // namespace pravex
