#include "report.h"

namespace pravex {

void BuildReport(const Scenario& scenario, ReportLines& lines, Count& CurrentCut)
{
    lines.Clear();
    WriteReport(scenario, lines, CurrentCut);
}

void ForEachTableRow(const Scenario& scenario, const std::function<void(Count cut, const TableRow& row)>& visit)
{
    const CutRange cuts = CutPoints(scenario);
    if (cuts.Empty()) return;
    const auto sizes = SampleSizes(scenario);
    const bool binomial = IsWithReplacement(scenario);
    const auto ap = ApparentPrevalences(scenario);
    const HerdCounts counts = HypergeometricCounts(scenario);
    const Count herd = static_cast<Count>(scenario.PopSize());
    for (Count k = cuts.start;; ++k) {
        const Count count = static_cast<Count>(k - 1);
        for (Count n : sizes) visit(k, binomial ? BinomialRow(n, count, ap) : HypergeometricRow(herd, n, counts, count));
        if (k == cuts.stop) break;
    }
}

void WriteReport(const Scenario& scenario, LineSink& lines, Count& CurrentCut)
{
    lines.Append(kTitleLine);
    lines.Append(kSeparatorLine);
    const CutRange cuts = CutPoints(scenario);
    if (cuts.Empty()) return;
    for (Count k = cuts.start;; ++k) {
        CurrentCut = k;
        WriteCutPointSection(scenario, lines, k);
        lines.Append(kSeparatorLine);
        if (k == cuts.stop) break;  // compared before the increase: 32767 ends normally
    }
}

void WriteCutPointSection(const Scenario& scenario, LineSink& lines, Count cut)
{
    WriteSectionOpening(scenario, lines, cut);
    if (IsWithReplacement(scenario))
        WriteBinomialTable(scenario, lines, cut);
    else
        WriteHypergeometricTable(scenario, lines, cut);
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
    for (const std::string& line : BinomialHead(scenario, ap)) lines.Append(line);
    const Count count = static_cast<Count>(CurrentCut - 1);
    for (Count n : SampleSizes(scenario)) {
        lines.Append(FormatTableRow(BinomialRow(n, count, ap)));
    }
    lines.Append(kRuleLine);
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
    for (const std::string& line : HypergeometricHead(counts)) lines.Append(line);
    const Count herd = static_cast<Count>(scenario.PopSize());
    const Count count = static_cast<Count>(CurrentCut - 1);
    for (Count n : SampleSizes(scenario)) {
        lines.Append(FormatTableRow(HypergeometricRow(herd, n, counts, count)));
    }
    lines.Append(kRuleLine);
}

}  // namespace pravex
