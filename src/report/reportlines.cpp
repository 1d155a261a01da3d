/*
 * Keeps all lines in one string and each line's start offset beside it, so reading a line is a
 * slice between two offsets.
 */
#include "report/reportlines.h"

namespace pravex {

BoundedReportLines::BoundedReportLines(std::size_t capacityBytes) : capacity_(capacityBytes) {}

void BoundedReportLines::Clear()
{
    text_.clear();
    starts_.clear();
    sections_.clear();
}

void BoundedReportLines::Append(std::string_view line)
{
    const std::size_t added = line.size() + 2;
    // Comparing added first keeps the unsigned subtraction from wrapping. With capacity 10, an
    // 8-character line just fits an empty text.
    if (added > capacity_ || text_.size() > capacity_ - added) throw ReportError(kUnableToInsertLine);
    starts_.push_back(text_.size());
    text_.append(line);
    text_.append(kLineEnd);
}

std::string_view BoundedReportLines::LineView(std::size_t i) const
{
    const std::size_t start = starts_.at(i);
    // The last line has no following start, so it ends with the text.
    const std::size_t end = (i + 1 < starts_.size() ? starts_[i + 1] : text_.size()) - 2;
    return std::string_view(text_).substr(start, end - start);
}

std::string BoundedReportLines::Line(std::size_t i) const
{
    return std::string(LineView(i).substr(0, kMaxLineRead));
}

}  // namespace pravex
