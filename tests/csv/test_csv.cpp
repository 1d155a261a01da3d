// The CSV reader that the rounds and the herd registers share: what it makes
// of quotes, line ends, byte-order marks and odd bytes, where it stops, and
// which files it refuses to read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "csv/csv.h"
#include "support/testsupport.h"

namespace {

using namespace pravex::csv;
using namespace std::string_literals;
namespace fs = std::filesystem;

struct Expected {
    std::size_t line;
    std::vector<std::string> fields;
    bool operator==(const Expected&) const = default;
};

std::vector<Expected> ValuesOf(const std::vector<Record>& records)
{
    std::vector<Expected> out;
    for (const Record& r : records) out.push_back({r.line, r.fields});
    return out;
}

// The message of the CsvError that reading throws, or "" when it reads.
std::string ErrorOf(std::string_view text, const Limits& limits)
{
    try {
        ParseCsv(text, limits);
    } catch (const CsvError& e) {
        return e.what();
    }
    return "";
}

Limits Small(std::size_t records, std::size_t lineBytes) { return {records, lineBytes, "rounds"}; }

TEST(CsvText, RecordsOfOddInputs)
{
    const struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> records;
    } cases[] = {
        {"plain", "a,b\n1,2\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        {"no final line end", "a,b\n1,2", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        {"CRLF", "a,b\r\n1,2\r\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        {"byte-order mark skipped", "\xEF\xBB\xBF" "a,b\n1,2\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        {"a mark's first bytes are text", "\xEF\xBB" "a\n", {{1, {"\xEF\xBB" "a"}}}},
        {"a mark later is text", "a\n\xEF\xBB\xBF" "b\n", {{1, {"a"}}, {2, {"\xEF\xBB\xBF" "b"}}}},
        {"lone CR is a byte", "a\rb,c\n", {{1, {"a\rb", "c"}}}},
        {"CR at the very end", "a,b\r", {{1, {"a", "b\r"}}}},
        {"CR CR LF", "a\r\r\nb\n", {{1, {"a\r"}}, {2, {"b"}}}},
        {"NUL is a byte", "a\0b,c\n"s, {{1, {"a\0b"s, "c"}}}},
        {"quoted comma", "\"a, b\",c\n", {{1, {"a, b", "c"}}}},
        {"doubled quote", "\"say \"\"hi\"\"\",\"\"\n", {{1, {"say \"hi\"", ""}}}},
        {"quoted line break", "x,\"two\nlines\"\ny,z\n", {{1, {"x", "two\nlines"}}, {3, {"y", "z"}}}},
        {"quoted CRLF kept", "\"a\r\nb\"\r\nc\r\n", {{1, {"a\r\nb"}}, {3, {"c"}}}},
        {"quote inside a field", "ab\"c,d\"e\n", {{1, {"abc,de"}}}},
        {"blank lines skipped", "\n  \t\na\n\n", {{3, {"a"}}}},
        {"empty fields are not blank", ",,\n\"\"\n", {{1, {"", "", ""}}, {2, {""}}}},
        {"nothing", "", {}},
        {"a mark alone", "\xEF\xBB\xBF", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ValuesOf(ParseCsv(c.text)), c.records) << c.name;
}

TEST(CsvText, WrittenFieldsKeepTheirQuotesAndBlanks)
{
    const std::vector<Record> r = ParseCsv(" \"a, \"\"b\"\"\" ,\"x\ny\",c\n");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].written, (std::vector<std::string>{" \"a, \"\"b\"\"\" ", "\"x\ny\"", "c"}));
    EXPECT_EQ(r[0].fields, (std::vector<std::string>{" a, \"b\" ", "x\ny", "c"}));
}

TEST(CsvText, RefusalsNameTheLine)
{
    const struct Case {
        const char* name;
        std::string text;
        Limits limits;
        const char* error;  // "" reads
    } cases[] = {
        {"quote left open", "a\n\"b\nc\n", {}, "line 2: a quote is not closed"},
        {"quote closed at the end", "a\n\"b\nc\"", {}, ""},
        {"line at the limit", "12345678\n", Small(5, 8), ""},
        {"line above it", "ab\n123456789\n", Small(5, 8), "line 2: longer than 8 bytes"},
        {"line end not counted", "12345678\r\n", Small(5, 8), ""},
        {"a lone CR counted", "1234567\r8\n", Small(5, 8), "line 1: longer than 8 bytes"},
        {"a mark not counted", "\xEF\xBB\xBF" "12345678\n", Small(5, 8), ""},
        {"each line of a quoted break", "\"1234567\n1234567\"\n", Small(5, 8), ""},
        {"its second line too long", "\"1\n123456789\"\n", Small(5, 8), "line 2: longer than 8 bytes"},
        {"records at the limit", "h\n1\n2\n", Small(2, 80), ""},
        {"one more", "h\n1\n2\n\n3\n4\n", Small(2, 80), "line 5: more than 2 rounds"},
        {"blank lines not counted", "h\n\n1\n \n2\n\n", Small(2, 80), ""},
        {"header only", "h\n", Small(0, 80), ""},
        {"no record allowed", "h\n1\n", Small(0, 80), "line 2: more than 0 rounds"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text, c.limits), c.error) << c.name;
}

// Stopping as soon as the limit is passed: the records before are taken, no
// record after the refused one is looked at.
TEST(CsvText, StopsAtTheFirstRecordPastTheLimit)
{
    std::size_t taken = 0;
    EXPECT_THROW(ReadCsvText("h\n1\n2\n3\n\"open", [&](const Record&) { ++taken; }, Small(2, 80)), CsvError);
    EXPECT_EQ(taken, 3u);  // the header and two records; the open quote never reached
}

// The real bounds, cheaply: 1,000,000 records after the header read and one
// more refused; a line of 1 MiB read and one of a byte more refused.
TEST(CsvText, TheRealBounds)
{
    std::string text = "h\n";
    for (std::size_t i = 0; i < kMaxRecords; ++i) text += "1\n";
    std::size_t taken = 0;
    ReadCsvText(text, [&](const Record&) { ++taken; });
    EXPECT_EQ(taken, 1'000'001u);
    EXPECT_EQ(ErrorOf(text + "1\n", {}), "line 1000002: more than 1000000 records");

    EXPECT_EQ(ErrorOf("h\n" + std::string(std::size_t{1} << 20, 'a') + "\n", {}), "");
    EXPECT_EQ(ErrorOf("h\n" + std::string((std::size_t{1} << 20) + 1, 'a') + "\n", {}),
              "line 2: longer than 1048576 bytes");
}

TEST(CsvText, FieldsShownInMessages)
{
    const struct {
        std::string field, shown;
    } cases[] = {
        {"0.5", "0.5"},
        {"1\0" "2"s, "1\\02"},
        {"1\r2", "1\\r2"},
        {"a\nb", "a\\nb"},
        {"\x01\x7F\t", "\\x01\\x7F\t"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {std::string(kMaxShownBytes, 'x'), std::string(kMaxShownBytes, 'x')},
        {std::string(kMaxShownBytes + 1, 'x'), std::string(kMaxShownBytes, 'x') + "..."},
        // Not cut inside a character: the two bytes of é stay together.
        {std::string(kMaxShownBytes - 1, 'x') + "\xC3\xA9", std::string(kMaxShownBytes - 1, 'x') + "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(Shown(c.field), c.shown) << c.shown;
    EXPECT_EQ(Trimmed(" \t a b\t "), "a b");
}

// ---------------------------------------------------------------- files

class CsvFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pravex-csv-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The values of the file's records, or its error's message.
    static std::string Read(const std::string& path)
    {
        std::string out;
        try {
            ReadCsvFile(path, [&](const Record& r) {
                for (const std::string& f : r.fields) out += f + ";";
                out += "\n";
            });
        } catch (const CsvError& e) {
            return std::string("error: ") + e.what();
        }
        return out;
    }

    fs::path dir_;
};

TEST_F(CsvFile, RegularFileRead)
{
    EXPECT_EQ(Read(Write("a.csv", "\xEF\xBB\xBF" "a,b\r\n1,\"2\"\r\n")), "a;b;\n1;2;\n");
    EXPECT_EQ(Read((dir_ / "missing.csv").string()), "error: No such file or directory");
}

// The file is read in pieces of 64 KiB: a CRLF, a doubled quote and a
// quoted line break split between two pieces read as when whole.
TEST_F(CsvFile, PiecesJoinAcrossReads)
{
    constexpr std::size_t kPiece = 64 * 1024;  // the reader's piece
    const std::string plain(kPiece - 3, 'a'), quoted(kPiece - 4, 'a');
    const struct {
        std::string text, values;
    } cases[] = {
        {"h\n" + plain + "\r\nb\r\n", "h;\n" + plain + ";\nb;\n"},
        {"h\n\"" + quoted + "\"\"x\"\nb\n", "h;\n" + quoted + "\"x;\nb;\n"},
        {"h\n\"" + quoted + "\n\"\nb\n", "h;\n" + quoted + "\n;\nb;\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.text[kPiece - 1] == '\r' || c.text[kPiece - 1] == '"' || c.text[kPiece - 1] == '\n');
        EXPECT_EQ(Read(Write("split.csv", c.text)), c.values);
    }
}

TEST_F(CsvFile, KindsThatAreNotReadAreRefusedBeforeReading)
{
    const std::string denied = "error: File access denied: it is ";
    fs::create_directory(dir_ / "folder");
    fs::create_directory_symlink(dir_ / "folder", dir_ / "link-to-folder");
    fs::create_symlink("/proc/self/mem", dir_ / "link-to-mem");
    EXPECT_EQ(Read((dir_ / "folder").string()), denied + "a directory, not a regular file or a pipe");
    EXPECT_EQ(Read((dir_ / "link-to-folder").string()), denied + "a directory, not a regular file or a pipe");
    EXPECT_EQ(Read((dir_ / "link-to-mem").string()), denied + "a kernel file on /proc, not a regular file or a pipe");
}

TEST_F(CsvFile, DeviceRefused)
{
    const std::string node = (dir_ / "zero").string();
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0)
        GTEST_SKIP() << "making device nodes needs root: " << std::strerror(errno);
    EXPECT_EQ(Read(node), "error: File access denied: it is a character device, not a regular file or a pipe");
}

// A FIFO is read as a stream, within the same bounds; its writer may come
// after the reader.
TEST_F(CsvFile, FifoRead)
{
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "a,b\n1,2\n"; });
    const std::string got = Read(fifo);
    writer.join();
    EXPECT_EQ(got, "a;b;\n1;2;\n");
}

// A pipe named through this process's descriptors (as /dev/stdin and
// <(...) are).
TEST_F(CsvFile, PipeThroughItsDescriptorRead)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string text = "a\n\"x\ny\"\n";
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(ends[1]);
    const std::string got = Read("/dev/fd/" + std::to_string(ends[0]));
    ::close(ends[0]);
    EXPECT_EQ(got, "a;\nx\ny;\n");
}

}  // namespace
