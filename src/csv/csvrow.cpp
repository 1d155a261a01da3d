#include "csv/csvrow.h"

#include "numberfields/decimals.h"

namespace pravex::csv {

CsvRow& CsvRow::Cell(std::string_view cell)
{
    if (!first_) line_ += ',';
    first_ = false;
    line_ += cell;
    return *this;
}

CsvRow& CsvRow::Count(std::int64_t n) { return Cell(std::to_string(n)); }

CsvRow& CsvRow::Count(const std::optional<std::int64_t>& n) { return n ? Count(*n) : Empty(); }

CsvRow& CsvRow::Number(double x) { return Cell(ShortestDecimal(x)); }

CsvRow& CsvRow::Number(const std::optional<double>& x) { return x ? Number(*x) : Empty(); }

CsvRow& CsvRow::Text(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return Cell(text);
    std::string quoted = "\"";
    for (const char ch : text) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    return Cell(quoted + "\"");
}

}  // namespace pravex::csv
