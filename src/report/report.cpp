#include "report.h"

namespace pravex {

namespace {

// The table of the scenario's protocol, every cell summed afresh.
void WriteReferenceTable(const Scenario& scenario, LineSink& lines, Count cut)
{
    if (IsWithReplacement(scenario))
        WriteBinomialTable(scenario, lines, cut);
    else
        WriteHypergeometricTable(scenario, lines, cut);
}

struct ReferenceWriter : PlainSectionWriter {
    const Scenario& scenario;
    void Section(LineSink& lines, Count cut) const { WriteCutPointSection(scenario, lines, cut); }
};

}  // namespace

void BuildReport(const Scenario& scenario, ReportLines& lines, Count& CurrentCut)
{
    lines.Clear();
    WriteReport(scenario, lines, CurrentCut);
}

void ForEachTableRow(const Scenario& scenario, const std::function<void(Count cut, const TableRow& row)>& visit)
{
    const auto sizes = SampleSizes(scenario);
    const bool binomial = IsWithReplacement(scenario);
    const auto ap = ApparentPrevalences(scenario);
    const HerdCounts counts = HypergeometricCounts(scenario);
    const Count herd = static_cast<Count>(scenario.PopSize());
    ForEachCutPoint(CutPoints(scenario), [&](Count cut) {
        const Count count = static_cast<Count>(cut - 1);
        for (Count n : sizes) visit(cut, binomial ? BinomialRow(n, count, ap) : HypergeometricRow(herd, n, counts, count));
    });
}

void WriteReport(const Scenario& scenario, LineSink& lines, Count& CurrentCut)
{
    ReferenceWriter writer{{}, scenario};
    WriteSections(scenario, lines, CurrentCut, writer);
}

void WriteCutPointSection(const Scenario& scenario, LineSink& lines, Count cut)
{
    WriteSection(scenario, lines, cut, [&] { WriteReferenceTable(scenario, lines, cut); });
}

TableRow BinomialRow(Count n, Count count, const std::array<double, kPrevalenceCount + 1>& ap)
{
    TableRow row;
    row.n = n;
    row.hspec = BinomialCumulative(n, count, ap[0]);
    for (std::size_t i = 0; i < kPrevalenceCount; ++i) row.hsens[i] = 1.0L - BinomialCumulative(n, count, ap[i + 1]);
    return row;
}

void WriteBinomialTable(const Scenario& scenario, LineSink& lines, Count CurrentCut)
{
    const auto ap = ApparentPrevalences(scenario);
    const Count count = static_cast<Count>(CurrentCut - 1);
    WriteTable(lines, BinomialHead(scenario, ap), [&] {
        for (Count n : SampleSizes(scenario)) lines.Append(FormatTableRow(BinomialRow(n, count, ap)));
    });
}

TableRow HypergeometricRow(Count herd, Count n, const HerdCounts& counts, Count count)
{
    TableRow row;
    row.n = n;
    row.hspec = HypergeometricCumulative(herd, n, counts.positive[0], count);
    for (std::size_t i = 0; i < kPrevalenceCount; ++i)
        row.hsens[i] = 1.0L - HypergeometricCumulative(herd, n, counts.positive[i + 1], count);
    return row;
}

void WriteHypergeometricTable(const Scenario& scenario, LineSink& lines, Count CurrentCut)
{
    const HerdCounts counts = HypergeometricCounts(scenario);
    const Count herd = static_cast<Count>(scenario.PopSize());
    const Count count = static_cast<Count>(CurrentCut - 1);
    WriteTable(lines, HypergeometricHead(counts), [&] {
        for (Count n : SampleSizes(scenario)) lines.Append(FormatTableRow(HypergeometricRow(herd, n, counts, count)));
    });
}

}  // namespace pravex
