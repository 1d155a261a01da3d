#include "csv/csv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "filekind/filekind.h"

namespace pravex::csv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kReadChunk = 64 * 1024;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The records of a byte stream given in pieces of any size: the byte-order
// mark, the line ends and the quotes are followed across the pieces.
class Parser {
public:
    Parser(const RecordSink& take, const Limits& limits) : take_(take), limits_(limits)
    {
        Clear();
        record_.line = 1;
    }
    void Feed(std::string_view bytes)
    {
        for (const char ch : bytes) Byte(ch);
    }
    void Finish();

private:
    enum class Quote { Outside, Inside, ClosedOrDoubled };  // the last: a quote seen inside

    void Byte(char ch);
    void LineByte(char ch);
    void LineEnd(bool crlf);
    void Char(char ch);
    void Append(char ch)
    {
        record_.fields.back() += ch;
        record_.written.back() += ch;
    }
    void EndRecord();
    bool Blank() const;
    void Clear();

    const RecordSink& take_;
    const Limits& limits_;
    std::size_t markSeen_ = 0;  // bytes of the byte-order mark matched so far
    bool markDone_ = false;
    bool pendingCr_ = false;    // a CR, which may start a CRLF
    Quote quote_ = Quote::Outside;
    std::size_t line_ = 1;
    std::size_t lineBytes_ = 0;
    std::size_t records_ = 0;   // the header too
    Record record_;
};

void Parser::Byte(char ch)
{
    if (markDone_) return LineByte(ch);
    if (ch == kByteOrderMark[markSeen_]) {
        markDone_ = ++markSeen_ == kByteOrderMark.size();
        return;
    }
    markDone_ = true;  // not a mark: what was held is text
    for (std::size_t i = 0; i < markSeen_; ++i) LineByte(kByteOrderMark[i]);
    LineByte(ch);
}

void Parser::LineByte(char ch)
{
    if (pendingCr_) {
        pendingCr_ = false;
        if (ch == '\n') return LineEnd(true);
        Char('\r');
    }
    if (ch == '\r') pendingCr_ = true;
    else if (ch == '\n') LineEnd(false);
    else Char(ch);
}

void Parser::LineEnd(bool crlf)
{
    lineBytes_ = 0;
    if (quote_ == Quote::Inside) {
        if (crlf) Append('\r');
        Append('\n');
    } else {
        quote_ = Quote::Outside;
        EndRecord();
        record_.line = line_ + 1;
    }
    ++line_;
}

void Parser::Char(char ch)
{
    if (++lineBytes_ > limits_.lineBytes)
        throw CsvError(AtLine(line_, "longer than " + std::to_string(limits_.lineBytes) + " bytes"));
    if (quote_ == Quote::ClosedOrDoubled) {
        quote_ = ch == '"' ? Quote::Inside : Quote::Outside;
        if (ch == '"') {
            record_.fields.back() += '"';
            record_.written.back() += '"';
            return;
        }
    }
    if (ch == '"') {
        quote_ = quote_ == Quote::Inside ? Quote::ClosedOrDoubled : Quote::Inside;
        record_.written.back() += '"';
    } else if (ch == ',' && quote_ == Quote::Outside) {
        record_.fields.emplace_back();
        record_.written.emplace_back();
    } else {
        Append(ch);
    }
}

bool Parser::Blank() const
{
    if (record_.written.size() != 1) return false;
    for (const char ch : record_.written[0])
        if (!IsBlank(ch)) return false;
    return true;
}

void Parser::Clear()
{
    record_.fields.assign(1, std::string());
    record_.written.assign(1, std::string());
}

void Parser::EndRecord()
{
    if (!Blank()) {
        if (++records_ > limits_.records + 1)
            throw CsvError(AtLine(record_.line, "more than " + std::to_string(limits_.records) + " " +
                                                    limits_.recordsNamed));
        take_(record_);
    }
    Clear();
}

void Parser::Finish()
{
    if (!markDone_) {
        markDone_ = true;
        for (std::size_t i = 0; i < markSeen_; ++i) LineByte(kByteOrderMark[i]);
    }
    if (pendingCr_) {
        pendingCr_ = false;
        Char('\r');
    }
    if (quote_ == Quote::Inside) throw CsvError(AtLine(record_.line, "a quote is not closed"));
    EndRecord();
}

// A descriptor closed however reading ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { ::close(fd_); }
    int get() const { return fd_; }
private:
    int fd_;
};

int OpenCsv(const std::string& path, PipeRule pipes)
{
    try {
        return OpenForReading(path, pipes);
    } catch (const FileOpenError& e) {
        if (e.refused()) throw CsvError(std::string(kFileAccessDeniedText) + ": " + e.what());
        throw CsvError(e.what());
    }
}

}  // namespace

void ReadCsvText(std::string_view text, const RecordSink& take, const Limits& limits)
{
    Parser parser(take, limits);
    parser.Feed(text);
    parser.Finish();
}

void ReadCsvFile(const std::string& path, const RecordSink& take, const Limits& limits, PipeRule pipes)
{
    const Descriptor fd(OpenCsv(path, pipes));
    Parser parser(take, limits);
    std::vector<char> chunk(kReadChunk);
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw CsvError(std::strerror(errno));
        if (n == 0) break;
        parser.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    }
    parser.Finish();
}

std::vector<Record> ParseCsv(std::string_view text, const Limits& limits)
{
    std::vector<Record> records;
    ReadCsvText(text, [&](const Record& r) { records.push_back(r); }, limits);
    return records;
}

std::string AtLine(std::size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

std::string Shown(std::string_view field)
{
    std::size_t cut = field.size();
    if (cut > kMaxShownBytes) {
        cut = kMaxShownBytes;
        while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    }
    std::string out;
    for (const char ch : field.substr(0, cut)) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\0') out += "\\0";
        else if (ch == '\r') out += "\\r";
        else if (ch == '\n') out += "\\n";
        else if ((byte < 0x20 && ch != '\t') || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += ch;
        }
    }
    return cut < field.size() ? out + "..." : out;
}

std::string_view Trimmed(std::string_view field)
{
    while (!field.empty() && IsBlank(field.front())) field.remove_prefix(1);
    while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);
    return field;
}

}  // namespace pravex::csv
