// Where the report's lines go.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pravex {

inline constexpr char kLineEnd[] = "\r\n";
inline constexpr std::size_t kMaxLineRead = 255;  // a line read back holds at most this
inline constexpr char kUnableToInsertLine[] = "Unable to insert a line";

// An append that the view cannot take whole.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where one cut-point's section lies among the report's lines, recorded by
// the writer as it writes the section (section.h lays it out). Indices count
// from the report's first line.
struct ReportSection {
    int cut = 0;
    std::size_t first = 0;    // the empty line that opens it
    std::size_t heading = 0;  // its assumptions line
    std::size_t head = 0;     // the table's head, from its opening rule
    std::size_t rows = 0;     // the table's first row
    std::size_t rowsEnd = 0;  // one past its last row: the closing rule
    std::size_t end = 0;      // one past its last line (its closing separator)
    friend bool operator==(const ReportSection&, const ReportSection&) = default;
};
// Every section written, in report order.
using SectionIndex = std::vector<ReportSection>;

// Receives whole lines, in order; nothing is changed once appended.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void Append(std::string_view line) = 0;
    // Called after a section's last line: where it lies. A sink that keeps
    // no index ignores it.
    virtual void SectionWritten(const ReportSection&) {}
};

// The output view's ordered list of lines and the index of its sections;
// Clear empties both.
class ReportLines : public LineSink {
public:
    virtual void Clear() = 0;
    virtual std::size_t Count() const = 0;
    virtual std::string Line(std::size_t i) const = 0;  // at most kMaxLineRead characters
};

// One text in which every line is followed by CR LF, with a byte capacity:
// an Append that does not fit whole fails with "Unable to insert a line" and
// leaves the earlier lines in place.
class BoundedReportLines : public ReportLines {
public:
    explicit BoundedReportLines(std::size_t capacityBytes);

    void Clear() override;
    void Append(std::string_view line) override;
    void SectionWritten(const ReportSection& section) override { sections_.push_back(section); }
    std::size_t Count() const override { return starts_.size(); }
    std::string Line(std::size_t i) const override;
    const SectionIndex& Sections() const { return sections_; }

    // The line without the read limit.
    std::string_view LineView(std::size_t i) const;
    const std::string& Text() const { return text_; }
    std::size_t Capacity() const { return capacity_; }

private:
    std::size_t capacity_;
    std::string text_;
    std::vector<std::size_t> starts_;
    SectionIndex sections_;
};

}  // namespace pravex
