#include "session/designreport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pravex {

namespace {

using design::Model;

constexpr char kExactNote[] =
    "The report's table uses the hypergeometric model (the herd's test-positive animals rounded from the apparent "
    "prevalence), not the exact model of the design: its figures can differ a little from the design's.";
constexpr char kNoDesignNote[] = "No sample size meets both targets: the pages show the best design reached.";

std::string Count(std::int64_t n) { return std::to_string(n); }

// A proportion as the report reads it (three decimals), with a note when
// that is not the design's value.
double WriteProportion(Scenario& s, FieldId id, double value, const char* what, std::vector<std::string>& notes)
{
    s.WriteReal(id, value);
    const double read = s.ReadReal(id);
    if (read != value) notes.push_back(std::string("The report reads the ") + what + " to three decimals: " + s.Text(id) + ".");
    return read;
}

void WriteHerd(const design::DesignInputs& in, Scenario& s, std::vector<std::string>& notes)
{
    // The binomial model does not use the herd: one the report cannot take is
    // left out without a word.
    if (in.herd < 1 || (in.model == Model::Binomial && in.herd > kLargestHerd)) return;
    if (in.herd <= kLargestHerd) {
        s.WriteInt(FieldId::PopSize, in.herd);
        return;
    }
    notes.push_back("The herd of " + Count(in.herd) + " animals lies outside the report's range (1 to " +
                    Count(kLargestHerd) + "): the report samples with replacement instead.");
    s.Distributions = static_cast<int>(SamplingProtocol::WithReplacement);
}

// The design prevalence among the five, in place of the nearest one.
void WritePrevalence(double prevalence, Scenario& s, std::vector<std::string>& notes)
{
    Scenario probe;
    const double read = WriteProportion(probe, FieldId::Prev1, prevalence, "design prevalence", notes);
    int nearest = 1;
    for (int k = 1; k <= kPrevalenceCount; ++k) {
        if (s.Prev(k) == read) return;
        if (std::abs(s.Prev(k) - read) < std::abs(s.Prev(nearest) - read)) nearest = k;
    }
    s.SetText(PrevalenceField(nearest), probe.Text(FieldId::Prev1));
    notes.push_back("Prevalence " + Count(nearest) + " is set to the design prevalence " + probe.Text(FieldId::Prev1) + ".");
}

// 2 reach + 1 values about the centre, shifted to lie within low .. high
// where the centre lies near or beyond an end.
std::pair<std::int32_t, std::int32_t> Around(std::int32_t centre, std::int32_t reach, std::int32_t low, std::int32_t high)
{
    const std::int32_t from = std::clamp(centre - reach, low, std::max(low, high - 2 * reach));
    return {from, std::min(from + 2 * reach, high)};
}

void WriteSizes(const design::DesignRow& d, Scenario& s, std::vector<std::string>& notes)
{
    const bool without = s.Distributions == static_cast<int>(SamplingProtocol::WithoutReplacement);
    const std::int32_t largest = without ? std::min(kLargestSampleSize, s.PopSize()) : kLargestSampleSize;
    if (d.sampleSize > kLargestSampleSize)
        notes.push_back("The design's sample size " + Count(d.sampleSize) + " lies outside the report's range (1 to " +
                        Count(kLargestSampleSize) + "): the pages show the largest sample sizes the report takes.");
    const auto [start, stop] = Around(d.sampleSize, kDesignSampleReach, 1, largest);
    s.WriteInt(FieldId::StartSam, start);
    s.WriteInt(FieldId::StopSam, stop);
    s.WriteInt(FieldId::StepSam, 1);
    if (d.cutPoint > stop)
        notes.push_back("The design's cut-point " + Count(d.cutPoint) + " lies outside the report's range for these "
                        "sample sizes.");
    const auto [first, last] = Around(d.cutPoint, kDesignCutReach, 1, stop);
    s.WriteInt(FieldId::StartCut, first);
    s.WriteInt(FieldId::StopCut, last);
}

}  // namespace

ReportNeighbourhood NeighbourhoodForReport(const design::DesignInputs& in, const design::DesignAnswer& answer,
                                           const Scenario& current)
{
    ReportNeighbourhood result{current, {}};
    Scenario& s = result.scenario;
    std::vector<std::string>& notes = result.notes;
    WriteProportion(s, FieldId::Sens, in.sens, "test sensitivity", notes);
    WriteProportion(s, FieldId::Spec, in.spec, "test specificity", notes);
    s.Distributions = static_cast<int>(in.model == Model::Binomial ? SamplingProtocol::WithReplacement
                                                                   : SamplingProtocol::WithoutReplacement);
    WriteHerd(in, s, notes);
    WritePrevalence(in.prevalence, s, notes);
    if (!answer.found) notes.push_back(kNoDesignNote);
    WriteSizes(answer.found ? answer.design : answer.best, s, notes);
    if (in.model == Model::Exact && s.Distributions == static_cast<int>(SamplingProtocol::WithoutReplacement))
        notes.push_back(kExactNote);
    return result;
}

}  // namespace pravex
