// Writing a CSV record as the tools write their tables: cells joined by
// commas, the record ended by LF (what csv.h reads back).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pravex::csv {

class CsvRow {
public:
    // A cell as it is: a number already written, or a field as a CSV file
    // held it (its quotes kept).
    CsvRow& Cell(std::string_view cell);
    // An empty cell.
    CsvRow& Empty() { return Cell({}); }
    CsvRow& Count(std::int64_t n);
    // Nothing when there is none.
    CsvRow& Count(const std::optional<std::int64_t>& n);
    // Full precision: the shortest decimal that reads back as x.
    CsvRow& Number(double x);
    // Nothing when there is none.
    CsvRow& Number(const std::optional<double>& x);
    // Any text: quoted where it holds a comma, a quote or a line end, a quote
    // inside written twice.
    CsvRow& Text(std::string_view text);

    // The record with its LF.
    std::string Line() const { return line_ + "\n"; }

private:
    std::string line_;
    bool first_ = true;
};

}  // namespace pravex::csv
