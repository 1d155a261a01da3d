#include "report/reference/report.h"

namespace pravex {

namespace {

// The table of the plan's protocol, every cell summed afresh.
void WriteReferenceTable(const ReportPlan& plan, LineSink& lines, Count cut)
{
    if (plan.WithReplacement())
        WriteBinomialTable(plan, lines, cut);
    else
        WriteHypergeometricTable(plan, lines, cut);
}

struct ReferenceWriter : PlainSectionWriter {
    const ReportPlan& plan;
    void Section(LineSink& lines, Count cut) const { WriteCutPointSection(plan, lines, cut); }
};

}  // namespace

void BuildReport(const ReportPlan& plan, ReportLines& lines, Count& CurrentCut)
{
    lines.Clear();
    WriteReport(plan, lines, CurrentCut);
}

void ForEachTableRow(const ReportPlan& plan, const std::function<void(Count cut, const TableRow& row)>& visit)
{
    const bool binomial = plan.WithReplacement();
    ForEachCutPoint(plan.Cuts(), [&](Count cut) {
        const Count count = static_cast<Count>(cut - 1);
        for (Count n : plan.Sizes()) visit(cut, binomial ? BinomialRow(plan, n, count) : HypergeometricRow(plan, n, count));
    });
}

void WriteReport(const ReportPlan& plan, LineSink& lines, Count& CurrentCut)
{
    ReferenceWriter writer{{}, plan};
    WriteSections(plan, lines, writer, [&CurrentCut](Count cut) { CurrentCut = cut; });
}

void WriteCutPointSection(const ReportPlan& plan, LineSink& lines, Count cut)
{
    WriteSection(plan, lines, cut, [&] { WriteReferenceTable(plan, lines, cut); });
}

TableRow BinomialRow(const ReportPlan& plan, Count n, Count count)
{
    TableRow row;
    row.n = n;
    row.hspec = BinomialCumulative(n, count, plan.Column(0).apparent);
    for (std::size_t i = 0; i < kPrevalenceCount; ++i)
        row.hsens[i] = 1.0L - BinomialCumulative(n, count, plan.Column(i + 1).apparent);
    return row;
}

void WriteBinomialTable(const ReportPlan& plan, LineSink& lines, Count CurrentCut)
{
    const Count count = static_cast<Count>(CurrentCut - 1);
    WriteTable(lines, BinomialHead(plan.Columns()), [&] {
        for (Count n : plan.Sizes()) lines.Append(FormatTableRow(BinomialRow(plan, n, count)));
    });
}

TableRow HypergeometricRow(const ReportPlan& plan, Count n, Count count)
{
    TableRow row;
    row.n = n;
    const Count herd = plan.Herd();
    row.hspec = HypergeometricCumulative(herd, n, plan.Column(0).positives, count);
    for (std::size_t i = 0; i < kPrevalenceCount; ++i)
        row.hsens[i] = 1.0L - HypergeometricCumulative(herd, n, plan.Column(i + 1).positives, count);
    return row;
}

void WriteHypergeometricTable(const ReportPlan& plan, LineSink& lines, Count CurrentCut)
{
    const Count count = static_cast<Count>(CurrentCut - 1);
    WriteTable(lines, HypergeometricHead(plan.Columns()), [&] {
        for (Count n : plan.Sizes()) lines.Append(FormatTableRow(HypergeometricRow(plan, n, count)));
    });
}

}  // namespace pravex
