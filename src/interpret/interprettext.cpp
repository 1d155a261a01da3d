// The words and the CSV of an interpretation: the same for pravex-interpret
// and the Interpret window.
#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>

#include "csv/csvrow.h"
#include "probability/infectedcount.h"
#include "numberfields/decimals.h"
#include "interpret/interpret.h"
#include "numberfields/numberfields.h"
#include "design/paragraph.h"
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

std::string Count(std::int32_t n) { return std::to_string(n); }

using design::Counted;

// ------------------------------------------------------------ beside alpha

// Four decimals show a comparison with alpha truthfully only where both are
// at least 0.0001: below it alpha is written as typed in exponent form and
// the value in the fewest significant digits (at least two) that stand on
// the decision's side of alpha ("8.8e-10, above alpha 1e-10").
constexpr int kLeastSignificant = 2;

bool Small(double x) { return x < design::kFourDecimalFloor; }

std::string AlphaText(double alpha) { return Small(alpha) ? ShortestDecimal(alpha) : PlainDecimal(alpha); }

double ValueOf(const std::string& shown)
{
    double value = 0;
    std::from_chars(shown.data(), shown.data() + shown.size(), value);  // the C locale's point, whatever the user's
    return value;
}

// A value below 0.0001 beside alpha. Cut, it is never above the value, so at
// or below alpha it is truthful at once; above alpha, digits are added until
// it shows above alpha, and a value above alpha only in extended precision
// (its double is alpha) shows the next double above alpha.
std::string SmallBesideAlpha(double p, double alpha, bool atOrBelow)
{
    for (int digits = kLeastSignificant; digits <= design::kMaxSignificantDigits; ++digits) {
        const std::string shown = design::CutSignificant(p, digits);
        if (atOrBelow || ValueOf(shown) > alpha) return shown;
    }
    return ShortestDecimal(std::nextafter(alpha, 1.0));
}

// A probability judged against alpha from below (p <= alpha), as shown
// beside it: four decimals by the shown-value rule where value and alpha are
// both at least 0.0001; a value of at least 0.0001 beside a smaller alpha is
// above it, and its four decimals show so.
std::string BesideAlpha(double p, double alpha, bool atOrBelow)
{
    if (!Small(p)) return Small(alpha) ? Cut(p) : CutAtMost(p, alpha, atOrBelow);
    return SmallBesideAlpha(p, alpha, atOrBelow);
}

// The confidence 1 - p beside its target 1 - alpha: four decimals, or as many
// as 1 - alpha has (up to 15) where alpha is below 0.0001, so that 1 - 1e-10
// shows 0.9999999999 rather than 1.0000.
std::string ConfidenceText(long double confidence, double alpha)
{
    const double target = 1 - alpha;
    int decimals = kShownDecimals;
    if (Small(alpha)) {
        const std::string digits = PlainDecimal(target);
        const std::size_t point = digits.find('.');
        const int written = point == std::string::npos ? 0 : static_cast<int>(digits.size() - point - 1);
        decimals = std::clamp(written, kShownDecimals, design::kMaxShownDecimals);
    }
    return design::ShownProbability(static_cast<double>(confidence), target, true, decimals);
}

// ------------------------------------------------------------ the paragraph

std::string Setting(const InterpretInputs& in, const Interpretation& r)
{
    const std::string result = Counted(in.reactors, "reactor", "reactors") + " in " +
                               Counted(in.sample, "animal", "animals");
    const std::string test = "a test of sensitivity " + PlainDecimal(in.sens) + " and specificity " + PlainDecimal(in.spec);
    const std::string prevalence = PlainDecimal(r.prevalence);
    switch (in.model) {
    case Model::Exact:
        return result + " from a herd of " + Count(in.herd) + ", which holds " +
               Counted(r.infected, "infected animal", "infected animals") + " if infected at design prevalence " +
               prevalence + "; " + test + " (exact model).";
    case Model::Hypergeometric:
        return result + " from a herd of " + Count(in.herd) + ", which holds " +
               Counted(r.positives, "test-positive animal", "test-positive animals") +
               " if infected at design prevalence " + prevalence + " and " + Count(r.freePositives) +
               " if free; " + test + " (hypergeometric model).";
    case Model::Binomial:
        break;
    }
    return result + " at design prevalence " + prevalence + "; " + test + " (binomial model).";
}

// What the count can say, decided on the test alone, in this order: a result
// no herd gives; a reactor to a test that never reacts in a free herd; a
// test whose reactor is no likelier in an infected herd than in a free one
// (then P(R <= x | infected) does not fall as the prevalence grows, and no
// count shows freedom); else the count is weighed against alpha.
enum class Evidence { Impossible, Infected, NoInformation, Weighed };

Evidence EvidenceOf(const InterpretInputs& in)
{
    const bool neverReacts = in.sens == 0 && in.spec == 1, alwaysReacts = in.sens == 1 && in.spec == 0;
    if ((neverReacts && in.reactors > 0) || (alwaysReacts && in.reactors < in.sample)) return Evidence::Impossible;
    if (in.spec == 1 && in.reactors > 0) return Evidence::Infected;
    if (static_cast<long double>(in.sens) <= 1.0L - in.spec) return Evidence::NoInformation;
    return Evidence::Weighed;
}

constexpr char kNeverReacts[] = "a test of sensitivity 0 and specificity 1 never reacts";
constexpr char kAlwaysReacts[] = "a test of sensitivity 1 and specificity 0 reacts in every animal";

std::string AtMostWords(const InterpretInputs& in)
{
    return " The probability of " + Count(in.reactors) + " or fewer reactors if the herd is infected is ";
}

std::string AtLeastFreeWords(const InterpretInputs& in, const Interpretation& r)
{
    return " The probability of " + Count(in.reactors) + " or more reactors if the herd is free is " +
           BesideAlpha(r.pAtLeastIfFree, in.alpha, r.unlikelyIfFree) +
           (r.unlikelyIfFree ? ", at or below alpha: the result is unlikely in a free herd." : ".");
}

std::string FreedomPrevalenceWords(const Interpretation& r)
{
    if (!r.freedomFromPrevalence) return " No design prevalence shows it free.";
    if (*r.freedomFromPrevalence == 0) return " It is shown free at every design prevalence above 0.";
    return " It is shown free at every design prevalence from " + FreedomPrevalenceText(*r.freedomFromPrevalence) + ".";
}

std::string Weighed(const InterpretInputs& in, const Interpretation& r)
{
    std::string s = AtMostWords(in) + BesideAlpha(r.pAtMostIfInfected, in.alpha, r.shownFree) +
                    (r.shownFree ? ", at or below alpha " : ", above alpha ") + AlphaText(in.alpha) +
                    ": the herd is " + (r.shownFree ? "" : "not ") + "shown free at design prevalence " +
                    PlainDecimal(r.prevalence);
    if (r.shownFree) s += " with confidence " + ConfidenceText(r.confidence, in.alpha);
    return s + "." + FreedomPrevalenceWords(r) + AtLeastFreeWords(in, r);
}

std::string Freedom(const InterpretInputs& in, const Interpretation& r)
{
    switch (EvidenceOf(in)) {
    case Evidence::Impossible:
        return std::string(" This result is impossible in an infected herd and in a free one alike: ") +
               (in.sens == 0 ? kNeverReacts : kAlwaysReacts) + ".";
    case Evidence::Infected:
        return " With specificity 1, a free herd gives no reactor: a perfectly specific test's reactor shows the "
               "herd infected." + AtMostWords(in) + Cut(r.pAtMostIfInfected) + ".";
    case Evidence::NoInformation:
        return " A reactor is no likelier in an infected herd than in a free one (sensitivity at most 1 - "
               "specificity), so the count cannot show freedom." + AtMostWords(in) + Cut(r.pAtMostIfInfected) +
               "." + AtLeastFreeWords(in, r);
    case Evidence::Weighed:
        break;
    }
    return Weighed(in, r);
}

// Without a cut-point of its own the reading takes x + 1, the lowest at which
// this result counts as negative: it says so rather than that the result is
// negative.
std::string Reading(const InterpretInputs& in, const Interpretation& r)
{
    const std::string figures =
        ": herd sensitivity " + Cut(r.herdSensitivity) + ", herd specificity " + Cut(r.herdSpecificity) + ".";
    std::string s = " Read with the cut-point " + Count(r.cutPoint);
    if (in.cutPoint == 0)
        s += ", the lowest at which this result counts as negative" + figures;
    else
        s += " (positive at " + Count(r.cutPoint) + " or more reactors), the result is " +
             (r.negative ? "negative" : "positive") + figures;
    if (!in.priorFree) return s;
    s += " With a prior probability of freedom of " + PlainDecimal(*in.priorFree);
    if (r.impossibleUnderPrior) return s + ", the result is impossible under the prior.";
    return s + ", the probability that the herd is free is " + Cut(*r.probabilityFree) + ".";
}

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
    return PlainDecimal(static_cast<double>(std::ceil(f * scale * (1 - 1e-15L)) / scale));
}

std::optional<double> WordedFreedomPrevalence(const InterpretInputs& in, const Interpretation& r)
{
    return EvidenceOf(in) == Evidence::Weighed ? r.freedomFromPrevalence : std::nullopt;
}

std::string InterpretParagraph(const InterpretInputs& in, const Interpretation& r)
{
    return Setting(in, r) + Freedom(in, r) + Reading(in, r);
}

std::string InterpretCsv(const InterpretInputs& in, const Interpretation& r)
{
    const auto when = [](bool shown, std::int64_t n) { return shown ? std::optional(n) : std::nullopt; };
    return kCsvHeader + csv::CsvRow()
                            .Cell(design::ModelName(in.model))
                            .Count(when(in.model != Model::Binomial, in.herd))
                            .Count(in.sample)
                            .Count(in.reactors)
                            .Count(when(in.model == Model::Exact, r.infected))
                            .Number(r.pAtMostIfInfected)
                            .Number(r.pAtLeastIfFree)
                            .Number(r.freedomFromPrevalence)
                            .Count(r.cutPoint)
                            .Number(r.herdSensitivity)
                            .Number(r.herdSpecificity)
                            .Number(in.priorFree)
                            .Number(r.probabilityFree)
                            .Line();
}

std::string RoundsCsv(const std::vector<RoundRow>& rows)
{
    std::string out = kRoundsCsvHeader;
    for (const RoundRow& r : rows)
        out += csv::CsvRow()
                   .Count(r.round)
                   .Number(r.priorFree)
                   .Number(r.herdSensitivity)
                   .Number(r.herdSpecificity)
                   .Number(r.probabilityFree)
                   .Line();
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
    const std::string note = RoundsNote(rows);
    return note.empty() ? out : out + note + "\n";
}

std::string RoundsNote(const std::vector<RoundRow>& rows)
{
    for (const RoundRow& r : rows) {
        if (!r.priorFree || r.probabilityFree) continue;
        const bool later = static_cast<std::size_t>(r.round) < rows.size();
        return "round " + Count(r.round) + " is impossible under its prior" +
               (later ? ": later rounds have no prior" : "");
    }
    return "";
}

}  // namespace pravex::interpret
