#include "report/section.h"

#include <cmath>
#include <cstring>

#include "numberfields/numberfields.h"

namespace pravex {

namespace {

constexpr int kValueWidth = 10;
constexpr int kDecimals = 3;

// ", Sensitivity = x.xxx, Specificity = x.xxx.": the same in every section
// of a report, so formatted once per pair of values (compared by their bits)
// on each thread.
const std::string& TestFigures(const ReportPlan& plan)
{
    const double figures[2] = {plan.Sens(), plan.Spec()};
    thread_local double cached[2] = {std::nan(""), std::nan("")};
    thread_local std::string text;
    if (std::memcmp(cached, figures, sizeof figures) != 0) {
        text = ", Sensitivity = " + FormatFixed(figures[0], 5, kDecimals) + ", Specificity = " +
               FormatFixed(figures[1], 5, kDecimals) + ".";
        std::memcpy(cached, figures, sizeof figures);
    }
    return text;
}

}  // namespace

void WriteSectionOpening(const ReportPlan& plan, LineSink& lines, Count cut)
{
    lines.Append("");
    lines.Append(kAssumptionsLead + FormatInteger(cut, 3) + TestFigures(plan));
    if (plan.WithReplacement()) {
        lines.Append("Sampling with replacement");
        lines.Append("Column headings are HSENS followed by prevalence");
        lines.Append("Proportions in brackets are the predicted proportion of test positives.");
    } else {
        lines.Append("Sampling without replacement. Herd size = " + FormatInteger(plan.HerdSize(), 5) + ".");
        lines.Append("Columns are HSPEC/HSENS followed by no. of infected animals in the herd.");
        lines.Append("Numbers in brackets are the predicted no. of test positives in the herd.");
    }
}

ReportSection SectionLayout(const ReportPlan& plan, Count cut, std::size_t first)
{
    ReportSection section;
    section.cut = cut;
    section.first = first;
    section.heading = first + 1;
    section.head = first + kOpeningLines;
    section.rows = section.head + plan.Head().size();
    section.rowsEnd = section.rows + plan.Sizes().size();
    section.end = section.rowsEnd + 2;  // the closing rule and the separator
    return section;
}

std::string FormatTableRow(const TableRow& row)
{
    std::string line = FormatInteger(row.n, 5) + FormatFixed(row.hspec, kValueWidth, kDecimals);
    for (long double v : row.hsens) line += FormatFixed(v, kValueWidth, kDecimals);
    return line;
}

namespace {

// Counts the lines and bytes appended to it.
class SizeSink : public LineSink {
public:
    void Append(std::string_view line) override { Add(1, line.size()); }
    void Add(std::uint64_t lines, std::uint64_t lineLength)
    {
        size.lines += lines;
        size.bytes += lines * (lineLength + sizeof kLineEnd - 1);
    }
    ReportSize size;
};

// Every row of the layout, counted without computing it: five characters of
// sample size and six probabilities of ten. Sizes resolved from the scenario lie
// in 0 .. 10000 and every probability (clamped sums and their complements) in
// 0 .. 1, which print in those widths, so any row has the length of this one.
class RowCounter : public PlainSectionWriter {
public:
    RowCounter(const ReportPlan& plan, SizeSink& sink) : plan_(plan), sink_(sink), rows_(plan.Sizes().size())
    {
        TableRow widest;
        widest.n = static_cast<Count>(kLargestSampleSize);
        rowLength_ = FormatTableRow(widest).size();
    }
    void Section(LineSink& lines, Count cut)
    {
        WriteSection(plan_, lines, cut, [&] { WriteTable(lines, plan_.Head(), [&] { sink_.Add(rows_, rowLength_); }); });
    }

private:
    const ReportPlan& plan_;
    SizeSink& sink_;
    std::uint64_t rows_;
    std::uint64_t rowLength_ = 0;
};

}  // namespace

ReportSize PredictReportSize(const ReportPlan& plan)
{
    SizeSink sink;
    RowCounter rows(plan, sink);
    WriteSections(plan, sink, rows);
    return sink.size;
}

}  // namespace pravex
