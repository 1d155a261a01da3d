// The rounds of testing from a CSV file: a header naming the columns
// herd_sensitivity and herd_specificity (others are ignored), then one round
// a line. Fields may be quoted as CSV quotes them: "a, b" is one field and ""
// inside quotes is one quote, so a quoted line feed stays in its field too.
// Blanks around a value are ignored and empty lines skipped.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "interpret/interpret.h"

namespace pravex::interpret {

inline constexpr char kSensColumn[] = "herd_sensitivity";
inline constexpr char kSpecColumn[] = "herd_specificity";

// What is wrong and where: "line 3, column herd_specificity: 1.5 is not a
// probability (0 to 1)"; or the file's own error ("No such file or directory").
class RoundsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The CSV's records, each a list of fields, with the line each starts on.
struct CsvRecord {
    std::size_t line = 0;
    std::vector<std::string> fields;
};
// Throws RoundsFileError for a quote left open.
std::vector<CsvRecord> ParseCsv(std::string_view text);

// The rounds of the text; throws RoundsFileError.
std::vector<Round> ParseRounds(std::string_view text);
// The rounds of the file; throws RoundsFileError (the file's errors with the
// system's reason).
std::vector<Round> ReadRounds(const std::string& path);

}  // namespace pravex::interpret
