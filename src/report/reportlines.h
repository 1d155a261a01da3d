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

// Receives whole lines, in order; nothing is changed once appended.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void Append(std::string_view line) = 0;
};

// The output view's ordered list of lines.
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
    std::size_t Count() const override { return starts_.size(); }
    std::string Line(std::size_t i) const override;

    // The line without the read limit.
    std::string_view LineView(std::size_t i) const;
    const std::string& Text() const { return text_; }
    std::size_t Capacity() const { return capacity_; }

private:
    std::size_t capacity_;
    std::string text_;
    std::vector<std::size_t> starts_;
};

}  // namespace pravex
