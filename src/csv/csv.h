// Reading a CSV file, one record at a time, within bounds.
//
// - A UTF-8 byte-order mark at the start is skipped (a spreadsheet's
//   "CSV UTF-8" writes one).
// - Records end at LF or CRLF; a CR not followed by LF is an ordinary byte of
//   its field.
// - Fields are separated by commas. A quote opens a quoted part of a field and
//   the next lone quote closes it; inside, "" is one quote and commas and line
//   ends belong to the field, so a quoted line break continues the record on
//   the next line (a spreadsheet's cell of two lines). A record is numbered by
//   the line it starts on.
// - A record with nothing but blanks (spaces, tabs) is skipped.
// - At most Limits::records records after the first (the header), and at
//   most Limits::lineBytes bytes a line (its line end not counted): past
//   either, reading stops at once with the line's number.
// - A file is read only if it is a regular file or, unless the caller may
//   not wait (a window), a pipe or FIFO read as a stream; a directory, a
//   device or a kernel file is refused before it is read.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "filekind/filekind.h"

namespace pravex::csv {

// The most records a file may hold after its header: rounds, or herds.
inline constexpr std::size_t kMaxRecords = 1'000'000;
// The longest line, 1 MiB.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
// The most bytes of a field that a message quotes.
inline constexpr std::size_t kMaxShownBytes = 80;

struct Limits {
    std::size_t records = kMaxRecords;      // after the header
    std::size_t lineBytes = kMaxLineBytes;  // a line, its LF or CRLF not counted
    const char* recordsNamed = "records";   // "more than 1000000 herds"
};

// What is wrong and where ("line 3: a quote is not closed"), or why the file
// could not be read ("No such file or directory", "File access denied: it is
// a directory, not a regular file or a pipe"); the file's name is the
// caller's to give.
class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Record {
    std::size_t line = 0;               // the line the record starts on
    std::vector<std::string> fields;    // each field's value: its quotes taken away, "" read as "
    std::vector<std::string> written;   // each field as written, quotes and blanks kept
};

// Called with every record that is not blank, the header first; it may throw.
using RecordSink = std::function<void(const Record&)>;

// The records of a text in memory.
void ReadCsvText(std::string_view text, const RecordSink& take, const Limits& limits = {});
// The records of a file; throws CsvError for a file that cannot be read.
void ReadCsvFile(const std::string& path, const RecordSink& take, const Limits& limits = {},
                 PipeRule pipes = PipeRule::Read);
// Every record of a text, kept.
std::vector<Record> ParseCsv(std::string_view text, const Limits& limits = {});

// "line 7: " + what.
std::string AtLine(std::size_t line, const std::string& what);
// A field as a message shows it: a NUL as \0, a CR as \r, a LF as \n, any
// other control byte as \xHH, and a long field cut after kMaxShownBytes
// bytes with "..." after it.
std::string Shown(std::string_view field);
// A field without the blanks (spaces, tabs) around it.
std::string_view Trimmed(std::string_view field);

}  // namespace pravex::csv
