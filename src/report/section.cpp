#include "section.h"

#include <cmath>
#include <cstring>

#include "numberfields.h"

namespace pravex {

namespace {

constexpr int kValueWidth = 10;
constexpr int kDecimals = 3;

// ", Sensitivity = x.xxx, Specificity = x.xxx.": the same in every section
// of a report, so formatted once per pair of values (compared by their bits)
// on each thread.
const std::string& TestFigures(const Scenario& scenario)
{
    const double figures[2] = {scenario.Sens(), scenario.Spec()};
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

bool IsWithReplacement(const Scenario& scenario)
{
    return scenario.Distributions == static_cast<int>(SamplingProtocol::WithReplacement);
}

CutRange CutPoints(const Scenario& scenario)
{
    return {static_cast<Count>(scenario.StartCut()), static_cast<Count>(scenario.StopCut())};
}

void WriteSectionOpening(const Scenario& scenario, LineSink& lines, Count cut)
{
    lines.Append("");
    lines.Append(kAssumptionsLead + FormatInteger(cut, 3) + TestFigures(scenario));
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

TableHead BinomialHead(const Scenario& scenario, const std::array<double, kPrevalenceCount + 1>& ap)
{
    std::string prevalences = "size:        0 ";
    for (int i = 1; i <= kPrevalenceCount; ++i) prevalences += FormatFixed(scenario.Prev(i), kValueWidth, kDecimals);
    std::string brackets = "         (" + FormatFixed(ap[0], 5, kDecimals) + ")";
    for (int i = 1; i <= kPrevalenceCount; ++i)
        brackets += "   (" + FormatFixed(ap[static_cast<std::size_t>(i)], 5, kDecimals) + ")";
    return {kRuleLine, kHeadSampleLine, prevalences, brackets, kRuleLine};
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

TableHead HypergeometricHead(const HerdCounts& counts)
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

TableHead ProtocolHead(const Scenario& scenario)
{
    if (IsWithReplacement(scenario)) return BinomialHead(scenario, ApparentPrevalences(scenario));
    return HypergeometricHead(HypergeometricCounts(scenario));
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
// sample size and six probabilities of ten. Sizes read from the scenario lie
// in 0 .. 10000 and every probability (clamped sums and their complements) in
// 0 .. 1, which print in those widths, so any row has the length of this one.
class RowCounter : public PlainSectionWriter {
public:
    RowCounter(const Scenario& scenario, SizeSink& sink)
        : scenario_(scenario), sink_(sink), head_(ProtocolHead(scenario)), rows_(SampleSizes(scenario).size())
    {
        TableRow widest;
        widest.n = static_cast<Count>(kLargestSampleSize);
        rowLength_ = FormatTableRow(widest).size();
    }
    void Section(LineSink& lines, Count cut)
    {
        WriteSection(scenario_, lines, cut, [&] { WriteTable(lines, head_, [&] { sink_.Add(rows_, rowLength_); }); });
    }

private:
    const Scenario& scenario_;
    SizeSink& sink_;
    TableHead head_;
    std::uint64_t rows_;
    std::uint64_t rowLength_ = 0;
};

}  // namespace

ReportSize PredictReportSize(const Scenario& scenario)
{
    SizeSink sink;
    RowCounter rows(scenario, sink);
    Count cut = 0;
    WriteSections(scenario, sink, cut, rows);
    return sink.size;
}

}  // namespace pravex
