// The words of the design: the same for pravex-design and the Design window.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "csv/csvrow.h"
#include "design/design.h"
#include "design/paragraph.h"
#include "numberfields/decimals.h"
#include "numberfields/numberfields.h"
#include "design/shownvalue.h"

namespace pravex::design {

namespace {

constexpr char kCsvHeader[] = "sample_size,cut_point,herd_sensitivity,herd_specificity,all_larger_meet_from";
constexpr char kTableCsvHeader[] = "sample_size,cut_point,herd_sensitivity,herd_specificity,meets_targets";
// The aligned table: the CSV's columns, each as wide as its heading or its
// widest value.
constexpr char kTableTextFormat[] = "%11s  %9s  %16s  %16s  %13s\n";
constexpr char kTableTextRowFormat[] = "%11d  %9d  %16s  %16s  %13d\n";
constexpr int kTableDecimals = 12;
constexpr int kDerivedDigits = 6;  // the apparent prevalence in the paragraph
constexpr int kCsvDigits = 17;     // every double reads back
constexpr int kShownDecimals = kDefaultShownDecimals;  // probabilities in the paragraph
constexpr char kNeverPositive[] = "a cut-point above the sample size, so the herd is then never declared positive";

// A derived proportion (the apparent prevalence) to six significant digits.
std::string Derived(double x) { return GeneralText(x, kDerivedDigits); }

// Cut, not rounded, and never on the other side of its target from the
// decision (ShownProbability).
std::string Shown(double probability, double target, bool meets)
{
    return ShownProbability(probability, target, meets, kShownDecimals);
}

std::string Count(std::int32_t n) { return std::to_string(n); }

// "1 animal", "2 animals".
std::string Animals(std::int32_t n) { return Counted(n, "animal", "animals"); }

// "n animals at c or more reactors", and where c exceeds n, that such a herd
// is never declared positive (a target specificity of 1 with Sp below 1).
std::string AnimalsAtCut(const DesignRow& r)
{
    const std::string text = Animals(r.sampleSize) + " at " + Count(r.cutPoint) + " or more reactors";
    return r.cutPoint > r.sampleSize ? text + ": " + kNeverPositive : text;
}

std::string Setting(const DesignInputs& in, const HerdFigures& f)
{
    const std::string test =
        "a test of sensitivity " + PlainDecimal(in.sens) + " and specificity " + PlainDecimal(in.spec);
    switch (in.model) {
    case Model::Binomial:
        return "Binomial model (sampling with replacement, or a herd large enough to ignore its size): design "
               "prevalence " + PlainDecimal(in.prevalence) + ", " + test + ", so each sampled animal tests positive "
               "with probability " + Derived(f.apparentPrevalence) + ".";
    case Model::Hypergeometric:
        return "Hypergeometric model: a herd of " + Animals(in.herd) + " holding " +
               Counted(f.positives, "test-positive animal", "test-positive animals") +
               " when infected at design prevalence " + PlainDecimal(in.prevalence) + " and " +
               Count(f.freePositives) + " when free, sampled without replacement; " + test + ".";
    case Model::Exact:
        break;
    }
    return "Exact model: a herd of " + Animals(in.herd) + " with " + Count(f.infected) +
           " infected (design prevalence " + PlainDecimal(in.prevalence) + "), sampled without replacement, each "
           "sampled animal tested with " + test + ".";
}

std::string Larger(const DesignAnswer& a)
{
    const std::string upTo = " up to " + Count(a.maxSample);
    if (!a.complete) return "";
    if (a.design.sampleSize == a.maxSample) return " No larger sample size was considered.";
    if (!a.allLargerMeetFrom)
        return " Larger samples do not all meet both targets: a sample of " + Count(a.maxSample) + " does not.";
    if (*a.allLargerMeetFrom == a.design.sampleSize) return " Every larger sample" + upTo + " also meets both targets.";
    return " Not every larger sample meets both targets: every sample size from " + Count(*a.allLargerMeetFrom) +
           upTo + " does.";
}

}  // namespace

const char* ModelName(Model model)
{
    switch (model) {
    case Model::Binomial:
        return "binomial";
    case Model::Hypergeometric:
        return "hypergeometric";
    case Model::Exact:
        break;
    }
    return "exact";
}

std::string DesignParagraph(const DesignInputs& in, const DesignAnswer& a)
{
    std::string text = Setting(in, a.figures) + " Targets: herd sensitivity at least " + PlainDecimal(in.targetSens) +
                       " and herd specificity at least " + PlainDecimal(in.targetSpec) + ".";
    if (!a.found) {
        return text + " No sample of up to " + Animals(a.maxSample) +
               " meets both targets; the best herd sensitivity at the target specificity is " +
               Shown(a.best.hsens, in.targetSens, false) + ", with " + AnimalsAtCut(a.best) + ".\n";
    }
    // c(n) reaches the target specificity by its definition, and the design
    // the target sensitivity.
    const DesignRow& d = a.design;
    const std::string declare = " and declare the herd positive at " + Count(d.cutPoint) + " or more reactors" +
                                (d.cutPoint > d.sampleSize ? std::string(" (") + kNeverPositive + ")" : "");
    return text + " Sample " + Animals(d.sampleSize) + declare + ": herd sensitivity " +
           Shown(d.hsens, in.targetSens, true) + ", herd specificity " + Shown(d.hspec, in.targetSpec, true) + "." +
           Larger(a) + "\n";
}

std::string CsvProbability(double value)
{
    return GeneralText(value, kCsvDigits);
}

std::string DesignCsv(const DesignAnswer& a)
{
    std::string text = std::string(kCsvHeader) + "\n";
    if (!a.found) return text + ",,,,\n";
    const DesignRow& d = a.design;
    const std::optional<std::int64_t> from = a.allLargerMeetFrom;
    return text + csv::CsvRow()
                      .Count(d.sampleSize)
                      .Count(d.cutPoint)
                      .Cell(CsvProbability(d.hsens))
                      .Cell(CsvProbability(d.hspec))
                      .Count(from)
                      .Line();
}

std::string DesignTableCsvHeader() { return std::string(kTableCsvHeader) + "\n"; }

std::string DesignTableCsvRow(const DesignRow& r)
{
    return csv::CsvRow()
        .Count(r.sampleSize)
        .Count(r.cutPoint)
        .Cell(CsvProbability(r.hsens))
        .Cell(CsvProbability(r.hspec))
        .Count(r.meets ? 1 : 0)
        .Line();
}

std::string DesignTableTextHeader()
{
    char text[96];
    std::snprintf(text, sizeof text, kTableTextFormat, "sample_size", "cut_point", "herd_sensitivity",
                  "herd_specificity", "meets_targets");
    return text;
}

std::string DesignTableTextRow(const DesignRow& r, const DesignInputs& in)
{
    // HSp at c(n) reaches the target specificity by the definition of c(n).
    char text[96];
    std::snprintf(text, sizeof text, kTableTextRowFormat, r.sampleSize, r.cutPoint,
                  ShownProbability(r.hsens, in.targetSens, r.meets, kTableDecimals).c_str(),
                  ShownProbability(r.hspec, in.targetSpec, true, kTableDecimals).c_str(), r.meets ? 1 : 0);
    return text;
}

}  // namespace pravex::design
