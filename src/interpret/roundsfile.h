// The rounds of testing from a CSV file (read as csv/csv.h reads every CSV
// file): a header naming the columns herd_sensitivity and herd_specificity
// (others are ignored), then one round a record, at most csv::kMaxRecords.
// Blanks around a value are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "csv/csv.h"
#include "interpret/interpret.h"

namespace pravex::interpret {

inline constexpr char kSensColumn[] = "herd_sensitivity";
inline constexpr char kSpecColumn[] = "herd_specificity";

// What is wrong and where: "line 3, column herd_specificity: 1.5 is not a
// probability (0 to 1)"; or the file's own error ("No such file or directory").
using RoundsFileError = csv::CsvError;

// The rounds of the text; throws RoundsFileError.
std::vector<Round> ParseRounds(std::string_view text, const csv::Limits& limits = {});
// The rounds of the file; throws RoundsFileError.
std::vector<Round> ReadRounds(const std::string& path, const csv::Limits& limits = {});

}  // namespace pravex::interpret
