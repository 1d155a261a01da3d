// The words and the CSV of an interpretation: the same for pravex-interpret
// and the Interpret window.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "probability/infectedcount.h"
#include "interpret/interpret.h"
#include "numberfields/numberfields.h"
#include "design/shownvalue.h"

namespace pravex::interpret {

namespace {

constexpr char kCsvHeader[] =
    "model,herd,sample_size,reactors,infected,p_at_most_if_infected,p_at_least_if_free,freedom_from_prevalence,"
    "cut_point,herd_sensitivity,herd_specificity,prior_free,probability_free\n";
constexpr char kRoundsCsvHeader[] = "round,prior_free,herd_sensitivity,herd_specificity,probability_free\n";
constexpr char kRoundsTextFormat[] = "%5s  %10s  %16s  %16s  %16s\n";
constexpr int kShownDecimals = 4;        // probabilities in the paragraph, cut towards zero
constexpr int kPrevalenceDigits = 4;     // the freedom prevalence, rounded up
// A decimal limit times 10^4 lands within this share below its whole count.
constexpr long double kDecimalsUp = 1 + 1e-12L;

// A proportion as typed: the shortest decimal that reads back, no exponent.
std::string Decimal(double x)
{
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

// Cut to four decimals, without a decision beside it: the digits of the
// shortest decimal that reads back as the double, so 0.95 shows 0.9500 (its
// double, 0.94999999999999996, would cut to 0.9499).
std::string Cut(double p) { return design::CutProbability(p, kShownDecimals); }

// The shown-value rule for a value judged against a limit from below
// (p <= alpha): cut, except that a value above the limit never shows at or
// below it (the smallest four-decimal value above the limit instead).
std::string CutAtMost(double p, double limit, bool meets)
{
    const std::string shown = Cut(p);
    double value = 0;
    std::from_chars(shown.data(), shown.data() + shown.size(), value);  // the C locale's point, whatever the user's
    if (meets || value > limit) return shown;
    // The limit's own decimals, not its double's: 0.0219 is 218.999... units.
    const long double scale = std::pow(10.0L, kShownDecimals);
    return FixedText((std::floor(limit * scale * kDecimalsUp) + 1) / scale, kShownDecimals);
}

// The rule for a value beside a target it must reach (confidence 1 - p
// against 1 - alpha).
std::string CutAtLeast(long double value, double target, bool meets)
{
    return design::ShownProbability(static_cast<double>(value), target, meets, kShownDecimals);
}

std::string Count(std::int32_t n) { return std::to_string(n); }

std::string Animals(std::int32_t n, const char* one, const char* many) { return Count(n) + " " + (n == 1 ? one : many); }

std::string Setting(const InterpretInputs& in, const Interpretation& r)
{
    const std::string result = Animals(in.reactors, "reactor", "reactors") + " in " +
                               Animals(in.sample, "animal", "animals");
    const std::string test = "a test of sensitivity " + Decimal(in.sens) + " and specificity " + Decimal(in.spec);
    const std::string prevalence = Decimal(r.prevalence);
    switch (in.model) {
    case Model::Exact:
        return result + " from a herd of " + Count(in.herd) + ", which holds " +
               Animals(r.infected, "infected animal", "infected animals") + " if infected at design prevalence " +
               prevalence + "; " + test + " (exact model).";
    case Model::Hypergeometric:
        return result + " from a herd of " + Count(in.herd) + ", which holds " + Count(r.positives) +
               " test-positive animals if infected at design prevalence " + prevalence + " and " +
               Count(r.freePositives) + " if free; " + test + " (hypergeometric model).";
    case Model::Binomial:
        break;
    }
    return result + " at design prevalence " + prevalence + "; " + test + " (binomial model).";
}

std::string Freedom(const InterpretInputs& in, const Interpretation& r)
{
    const std::string x = Count(in.reactors);
    const std::string alpha = Decimal(in.alpha);
    std::string s = " The probability of " + x + " or fewer reactors if the herd is infected is " +
                    CutAtMost(r.pAtMostIfInfected, in.alpha, r.shownFree) +
                    (r.shownFree ? ", at or below alpha " : ", above alpha ") + alpha + ": the herd is " +
                    (r.shownFree ? "" : "not ") + "shown free at design prevalence " + Decimal(r.prevalence);
    if (r.shownFree) s += " with confidence " + CutAtLeast(r.confidence, 1 - in.alpha, true);
    s += ".";
    if (!r.freedomFromPrevalence)
        s += " No design prevalence shows it free.";
    else if (*r.freedomFromPrevalence == 0)
        s += " It is shown free at every design prevalence above 0.";
    else
        s += " It is shown free at every design prevalence from " + FreedomPrevalenceText(*r.freedomFromPrevalence) + ".";
    s += " The probability of " + x + " or more reactors if the herd is free is " +
         CutAtMost(r.pAtLeastIfFree, in.alpha, r.unlikelyIfFree) +
         (r.unlikelyIfFree ? ", at or below alpha: the result is unlikely in a free herd." : ".");
    return s;
}

std::string Reading(const InterpretInputs& in, const Interpretation& r)
{
    std::string s = " Read with the cut-point " + Count(r.cutPoint) + " (positive at " + Count(r.cutPoint) +
                    " or more reactors), the result is " + (r.negative ? "negative" : "positive") +
                    ": herd sensitivity " + Cut(r.herdSensitivity) + ", herd specificity " +
                    Cut(r.herdSpecificity) + ".";
    if (!in.priorFree) return s;
    s += " With a prior probability of freedom of " + Decimal(*in.priorFree);
    if (r.impossibleUnderPrior) return s + ", the result is impossible under the prior.";
    return s + ", the probability that the herd is free is " + Cut(*r.probabilityFree) + ".";
}

std::string Optional(const std::optional<double>& v) { return v ? ShortestDecimal(*v) : std::string(); }

}  // namespace

std::string CutText(double p) { return Cut(p); }

// A prevalence rounded up to four significant digits: "shown free from f"
// stays true of the shown value.
std::string FreedomPrevalenceText(double f)
{
    if (f <= 0) return "0";
    const int exponent = static_cast<int>(std::floor(std::log10(f)));
    const int decimals = std::max(0, kPrevalenceDigits - 1 - exponent);
    const long double scale = std::pow(10.0L, decimals);
    return Decimal(static_cast<double>(std::ceil(f * scale * (1 - 1e-15L)) / scale));
}

std::string InterpretParagraph(const InterpretInputs& in, const Interpretation& r)
{
    return Setting(in, r) + Freedom(in, r) + Reading(in, r);
}

std::string InterpretCsv(const InterpretInputs& in, const Interpretation& r)
{
    const bool finite = in.model != Model::Binomial;
    std::string row = std::string(design::ModelName(in.model)) + "," + (finite ? Count(in.herd) : "") + "," +
                      Count(in.sample) + "," + Count(in.reactors) + "," +
                      (in.model == Model::Exact ? Count(r.infected) : "") + "," +
                      ShortestDecimal(r.pAtMostIfInfected) + "," + ShortestDecimal(r.pAtLeastIfFree) + "," +
                      Optional(r.freedomFromPrevalence) + "," + Count(r.cutPoint) + "," +
                      ShortestDecimal(r.herdSensitivity) + "," + ShortestDecimal(r.herdSpecificity) + "," +
                      Optional(in.priorFree) + "," + Optional(r.probabilityFree) + "\n";
    return kCsvHeader + row;
}

std::string RoundsCsv(const std::vector<RoundRow>& rows)
{
    std::string out = kRoundsCsvHeader;
    for (const RoundRow& r : rows)
        out += Count(r.round) + "," + Optional(r.priorFree) + "," + ShortestDecimal(r.herdSensitivity) + "," +
               ShortestDecimal(r.herdSpecificity) + "," + Optional(r.probabilityFree) + "\n";
    return out;
}

std::string RoundsText(const std::vector<RoundRow>& rows)
{
    const auto line = [](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                         const std::string& e) {
        char text[256];
        std::snprintf(text, sizeof text, kRoundsTextFormat, a.c_str(), b.c_str(), c.c_str(), d.c_str(), e.c_str());
        return std::string(text);
    };
    std::string out = line("round", "prior_free", "herd_sensitivity", "herd_specificity", "probability_free");
    const auto shown = [](const std::optional<double>& v) { return v ? Cut(*v) : std::string("-"); };
    for (const RoundRow& r : rows)
        out += line(Count(r.round), shown(r.priorFree), Cut(r.herdSensitivity), Cut(r.herdSpecificity),
                    shown(r.probabilityFree));
    return out;
}

}  // namespace pravex::interpret
