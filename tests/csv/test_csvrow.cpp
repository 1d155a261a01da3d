// The tools' one CSV record writer, checked against the one reader.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "csv/csv.h"
#include "csv/csvrow.h"

namespace {

using pravex::csv::CsvRow;

TEST(CsvRow, CellsJoinedByCommasAndEndedByLf)
{
    EXPECT_EQ(CsvRow().Line(), "\n");
    EXPECT_EQ(CsvRow().Empty().Line(), "\n");
    EXPECT_EQ(CsvRow().Empty().Empty().Line(), ",\n");
    EXPECT_EQ(CsvRow().Count(954).Count(-3).Cell("0.95").Empty().Line(), "954,-3,0.95,\n");
    // Numbers in full, shortest: 0.1 + 0.2 is not 0.3.
    EXPECT_EQ(CsvRow().Number(0.25).Number(0.1 + 0.2).Number(4e-05).Number(1e6).Line(),
              "0.25,0.30000000000000004,4e-05,1e+06\n");
    EXPECT_EQ(CsvRow().Number(std::optional<double>()).Number(std::optional<double>(0.5)).Line(), ",0.5\n");
    EXPECT_EQ(CsvRow().Count(std::optional<std::int64_t>()).Count(std::optional<std::int64_t>(7)).Line(), ",7\n");
}

TEST(CsvRow, TextsQuotedOnlyWhereTheyMustBe)
{
    const struct {
        const char* text;
        const char* cell;
    } cases[] = {
        {"plain words", "plain words"},
        {"", ""},
        {"a, b", "\"a, b\""},
        {"say \"no\"", "\"say \"\"no\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\ronly", "\"cr\ronly\""},
        {"'single'", "'single'"},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvRow().Text(c.text).Line(), std::string(c.cell) + "\n") << c.text;
}

// Whatever the texts, the reader gives back the cells written.
TEST(CsvRow, TheReaderReadsBackWhatWasWritten)
{
    const std::vector<std::string> texts = {"herd, north", "\"quoted\"", "two\nlines", "cr\rhere", "plain", ""};
    CsvRow row;
    for (const std::string& t : texts) row.Text(t);
    const std::string file = "header\n" + row.Line();
    const auto records = pravex::csv::ParseCsv(file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].fields, texts);
}

}  // namespace
