// Command-line values that the option parser would misread.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace pravex {

// What follows an option's name in a refusal of its empty value.
inline constexpr char kEmptyValue[] = "empty value";

// The first option of the command line given an empty value ("--output=",
// "--herd= 5", "-o ''"), named as it was written, or nothing. The parser
// would read "--output=" as "--output" and take the next word for its value,
// and an empty value as no value at all; so the words are looked at before
// it sees them. Words after "--" are left alone.
std::optional<std::string> EmptyOptionValue(const CLI::App& app, int argc, const char* const* argv);

}  // namespace pravex
