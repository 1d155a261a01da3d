#include "report.h"

#include <cmath>

#include "numberfields.h"

namespace pravex {

namespace {

constexpr int kValueWidth = 10;
constexpr int kDecimals = 3;

}  // namespace

bool IsWithReplacement(const Scenario& scenario)
{
    return scenario.Distributions == static_cast<int>(SamplingProtocol::WithReplacement);
}

void BuildReport(const Scenario& scenario, ReportLines& lines, Count& CurrentCut)
{
    lines.Clear();
    WriteReport(scenario, lines, CurrentCut);
}

void ForEachTableRow(const Scenario& scenario, const std::function<void(Count cut, const TableRow& row)>& visit)
{
    const Count start = static_cast<Count>(scenario.StartCut());
    const Count stop = static_cast<Count>(scenario.StopCut());
    if (start > stop) return;
    const auto sizes = SampleSizes(scenario);
    const bool binomial = IsWithReplacement(scenario);
    const auto ap = ApparentPrevalences(scenario);
    const HerdCounts counts = HypergeometricCounts(scenario);
    const Count herd = static_cast<Count>(scenario.PopSize());
    for (Count k = start;; ++k) {
        const Count count = static_cast<Count>(k - 1);
        for (Count n : sizes) visit(k, binomial ? BinomialRow(n, count, ap) : HypergeometricRow(herd, n, counts, count));
        if (k == stop) break;
    }
}

void WriteReport(const Scenario& scenario, LineSink& lines, Count& CurrentCut)
{
    lines.Append(kTitleLine);
    lines.Append(kSeparatorLine);
    const Count start = static_cast<Count>(scenario.StartCut());
    const Count stop = static_cast<Count>(scenario.StopCut());
    if (start > stop) return;
    for (Count k = start;; ++k) {
        CurrentCut = k;
        WriteCutPointSection(scenario, lines, k);
        lines.Append(kSeparatorLine);
        if (k == stop) break;  // compared before the increase: 32767 ends normally
    }
}

void WriteSectionOpening(const Scenario& scenario, LineSink& lines, Count cut)
{
    lines.Append("");
    lines.Append("Assumptions: Cut-point = " + FormatInteger(cut, 3) + ", Sensitivity = " +
                 FormatFixed(scenario.Sens(), 5, kDecimals) + ", Specificity = " +
                 FormatFixed(scenario.Spec(), 5, kDecimals) + ".");
    if (IsWithReplacement(scenario)) {
        lines.Append("Sampling with replacement");
        lines.Append("Column headings are HSENS followed by prevalence");
        lines.Append("Proportions in brackets are the predicted proportion of test positives.");
    } else {
        lines.Append("Sampling without replacement. Herd size = " + FormatInteger(scenario.PopSize(), 5) + ".");
        lines.Append("Columns are HSPEC/HSENS followed by no. of infected animals in the herd.");
        lines.Append("Numbers in brackets are the predicted no. of test positives in the herd.");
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

std::vector<Count> SampleSizes(const Scenario& scenario)
{
    std::vector<Count> sizes;
    const std::int32_t stop = scenario.StopSam();
    const std::int32_t step = scenario.StepSam();
    if (step < 1) return sizes;
    for (Count n = static_cast<Count>(scenario.StartSam()); static_cast<std::int32_t>(n) <= stop;
         n = static_cast<Count>(static_cast<std::int32_t>(n) + step)) {
        sizes.push_back(n);
        // A wrap past the 16-bit range would start over from the bottom.
        if (static_cast<std::int32_t>(n) + step > 32767) break;
    }
    return sizes;
}

std::string FormatTableRow(const TableRow& row)
{
    std::string line = FormatInteger(row.n, 5) + FormatFixed(row.hspec, kValueWidth, kDecimals);
    for (long double v : row.hsens) line += FormatFixed(v, kValueWidth, kDecimals);
    return line;
}

std::array<double, kPrevalenceCount + 1> ApparentPrevalences(const Scenario& scenario)
{
    std::array<double, kPrevalenceCount + 1> ap{};
    ap[0] = ApparentPrevalence(scenario, 0.0);
    for (int i = 1; i <= kPrevalenceCount; ++i)
        ap[static_cast<std::size_t>(i)] = ApparentPrevalence(scenario, scenario.Prev(i));
    return ap;
}

std::array<std::string, 5> BinomialHead(const Scenario& scenario, const std::array<double, kPrevalenceCount + 1>& ap)
{
    std::string prevalences = "size:        0 ";
    for (int i = 1; i <= kPrevalenceCount; ++i) prevalences += FormatFixed(scenario.Prev(i), kValueWidth, kDecimals);
    std::string brackets = "         (" + FormatFixed(ap[0], 5, kDecimals) + ")";
    for (int i = 1; i <= kPrevalenceCount; ++i)
        brackets += "   (" + FormatFixed(ap[static_cast<std::size_t>(i)], 5, kDecimals) + ")";
    return {kRuleLine, kHeadSampleLine, prevalences, brackets, kRuleLine};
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

Count WholeCount(double probability, std::int32_t herdSize)
{
    const long double product = static_cast<long double>(probability) * herdSize;
    const long double whole = std::nearbyint(product);  // the default mode: halves to even
    return static_cast<Count>(static_cast<std::int64_t>(whole) & 0xFFFF);
}

HerdCounts HypergeometricCounts(const Scenario& scenario)
{
    HerdCounts counts;
    const std::int32_t herd = scenario.PopSize();
    for (int i = 1; i <= kPrevalenceCount; ++i)
        counts.infected[static_cast<std::size_t>(i - 1)] = WholeCount(scenario.Prev(i), herd);
    const auto ap = ApparentPrevalences(scenario);
    for (std::size_t i = 0; i < ap.size(); ++i) counts.positive[i] = WholeCount(ap[i], herd);
    return counts;
}

std::array<std::string, 5> HypergeometricHead(const HerdCounts& counts)
{
    std::string infected = "size:        0";
    for (Count c : counts.infected) infected += FormatInteger(c, kValueWidth);
    std::string positive = "     ";
    for (Count c : counts.positive) {
        std::string text = FormatInteger(c, 0);
        BracketField(text, kValueWidth);
        positive += text;
    }
    return {kRuleLine, kHeadSampleLine, infected, positive, kRuleLine};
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
