// Command-line values that the option parser would misread.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/field.h"

namespace pravex {

// What follows an option's name in a refusal of its empty value.
inline constexpr const char* kEmptyValue = forms::kEmptyValue;
// What follows an option's long name when the word after it is an option.
inline constexpr char kNeedsValue[] = "needs a value";

// The first option of the command line given an empty value ("--output=",
// "--herd= 5", "-o ''"), named as it was written, or nothing. The parser
// would read "--output=" as "--output" and take the next word for its value,
// and an empty value as no value at all; so the words are looked at before
// it sees them. Words after "--" are left alone.
std::optional<std::string> EmptyOptionValue(const CLI::App& app, int argc, const char* const* argv);

// The refusal, without the program's name, of the first option that the
// parser would misread or refuse in its own words, or nothing:
// - a name the program does not know ("--herd", "-x", "--herd=5"), with the
//   nearest names it knows (NearestOptionNames):
//   "--herd: unknown option; did you mean --herds or --herd-size?";
// - an empty value, as EmptyOptionValue finds it: "-o: empty value";
// - a value given as the next word that is itself an option (it begins with
//   "--", or is a name the program knows, such as "-o"), or no next word at
//   all: "--output needs a value", by the option's long name. The parser
//   would take "-o --help" for a file named "--help" and "--sens --spec 0.5"
//   for a sensitivity "--spec"; a file of such a name is "-o ./--help", and
//   a value joined by "=" ("--output=--x") is taken as written.
// Words after "--" are left alone.
// The one check that every Pravex tool runs before it parses.
std::optional<std::string> MisreadOptionValue(const CLI::App& app, int argc, const char* const* argv);

// What follows an unknown option's name in its refusal.
inline constexpr char kUnknownOption[] = "unknown option";
// The most names an unknown option's refusal suggests.
inline constexpr std::size_t kMostSuggestions = 3;

// The program's long option names (without "--") nearest to a name it does
// not know (dashes before it dropped), best first, at most kMostSuggestions:
// first the misspellings: within two edits (letters added, dropped, changed
// or two swapped) and one in three letters, fewest first; then the name that another Pravex tool gives to
// what the typed name means there (pravex-survey's --herd-size for
// pravex-design's --herd); and only when there is none of either, the names
// that begin with the typed one or that it begins with, nearest first. Ties
// keep the order of --help.
std::vector<std::string> NearestOptionNames(const CLI::App& app, std::string_view typed);

// The edits that turn one text into the other: letters added, dropped,
// changed, or two neighbours swapped (the optimal string alignment distance).
std::size_t EditDistance(std::string_view a, std::string_view b);

// The position of the word among `words` that the text is, blanks around it
// trimmed (" csv" is csv), or nothing.
std::optional<std::size_t> WordIndex(std::string_view text, const std::vector<std::string_view>& words);

// What follows a word option's value that is none of its words:
// "not one of text, csv".
std::string NotOneOfText(const std::vector<std::string_view>& words);

// What follows a whole-number option's value when it is not one.
inline constexpr const char* kNotWholeNumber = forms::kNotWholeNumber;

// The value without the blanks (spaces) around it, as the input window's
// entry fields take their texts (pravex-report's "--sens ' 0.5'" is 0.5).
std::string_view TrimmedValue(std::string_view text);

// A whole number as it is written, blanks around it trimmed: an optional "-"
// and decimal digits (beyond the type: its lowest or highest value); nothing
// for any other text ("abc", "1e6", "12.5", "+4", "4x").
std::optional<long long> WholeNumberValue(std::string_view text);

// Why a text is not a whole number: kNotWholeNumber, and for a number written
// otherwise whose value is whole ("1e6", "2000.0") the way to write it:
// "not a whole number (write a whole number, like 1000000)".
std::string NotWholeNumberText(std::string_view text);

}  // namespace pravex
