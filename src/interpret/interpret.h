// Interpreting a result: what x reactors in a sample of n animals say about
// the herd, under the design finder's three models.
//
//  - exact: d = max(1, round-half-even(p* N)) infected, from the design
//    prevalence as typed (InfectedCount); Y ~ Hyp(N, d, n) infected in the
//    sample, R | Y ~ Bin(Y, Se) + Bin(n - Y, 1 - Sp). Free: R ~ Bin(n, 1 - Sp).
//  - hypergeometric (the report's): R ~ Hyp(N, D, n), D = round(AP N) with
//    AP = Se p* + (1 - Sp)(1 - p*) as the report forms them; free, D0 from
//    1 - Sp the same way.
//  - binomial: R ~ Bin(n, AP) infected, Bin(n, 1 - Sp) free.
// 1 - Sp is formed in extended precision (exact for Sp above 2^-11); the
// binomial model's AP and 1 - AP each as a sum of its own in extended
// precision (ApparentShares), not the report's double; the hypergeometric
// model's counts D and D0 are the report's, from its doubles.
//
// Every probability is a tail of the reactors' law (reactortails.h), formed
// as such: within kTailBoundTo10000 (1e-14) relative of the exact value for
// these doubles for samples up to 10^4 and kTailBound (5e-14) beyond (the
// bound and its limits are counted there; within 1e-16 in the tests), never 0
// where the exact value is positive and within the double range. 1 - HSe and
// 1 - HSp are the opposite tails, never differences.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/design.h"
#include "design/paragraph.h"

namespace pravex::interpret {

using design::Model;

inline constexpr std::int32_t kMaxHerd = design::kMaxHerd;
inline constexpr std::int32_t kMaxSampleBinomial = design::kMaxSampleBinomial;
inline constexpr double kDefaultAlpha = 0.05;
inline constexpr double kDefaultSens = 0.9;
inline constexpr double kDefaultSpec = 0.99;
// The binomial model's freedom prevalence is found to this absolute width.
inline constexpr double kFreedomWidth = 1e-9;

struct InterpretInputs {
    Model model = Model::Binomial;
    std::int32_t herd = 0;       // N; the finite models only
    std::int32_t sample = 1;     // n
    std::int32_t reactors = 0;   // x
    double sens = kDefaultSens;  // Se
    double spec = kDefaultSpec;  // Sp
    // The design prevalence p* as typed ("0.35", ".35", "3.5e-1"): the exact
    // model counts its infected animals from these decimals.
    std::string prevalenceText = "0.01";
    double alpha = kDefaultAlpha;
    std::int32_t cutPoint = 0;  // c; 0 means x + 1
    std::optional<double> priorFree;  // pi
    unsigned threads = 1;  // for the freedom prevalence's search
    // InterpretAndCurve looks at it between its steps (the search's rounds,
    // the chart's points) and, once set, ends with InterpretCancelled; read
    // only while a computation runs.
    const std::atomic<bool>* cancel = nullptr;
};

// InterpretAndCurve stopped by its inputs' cancel flag.
struct InterpretCancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// The whole answer. Empty optionals are values that do not apply.
struct Interpretation {
    double prevalence = 0;        // p* as a double
    std::int32_t infected = 0;    // d, exact model (0 otherwise)
    std::int32_t positives = 0;   // D, hypergeometric model
    std::int32_t freePositives = 0;  // D0, hypergeometric model
    double pAtMostIfInfected = 0;    // P(R <= x | infected at p*)
    double pAtLeastIfFree = 0;       // P(R >= x | free)
    bool shownFree = false;          // pAtMostIfInfected <= alpha
    bool unlikelyIfFree = false;     // pAtLeastIfFree <= alpha
    long double confidence = 0;      // 1 - pAtMostIfInfected, in extended precision
    std::optional<double> freedomFromPrevalence;
    std::int32_t cutPoint = 0;
    bool negative = false;           // x < c
    double herdSensitivity = 0;      // P(R >= c | infected)
    double herdSpecificity = 0;      // P(R < c | free)
    std::optional<double> probabilityFree;  // P(free | result), with a prior
    bool impossibleUnderPrior = false;      // with a prior, both terms of Bayes' rule 0
};

// The first wrong input in words, naming no option ("out of range (0 to 1)"),
// with the field it concerns; nullopt when the inputs can be answered.
enum class Field { Herd, Sample, Reactors, Sens, Spec, Prevalence, Alpha, CutPoint, PriorFree };
struct FieldError {
    Field field;
    std::string why;
};
std::optional<FieldError> CheckInputs(const InterpretInputs& in);

// The answer; the inputs must pass CheckInputs.
Interpretation Interpret(const InterpretInputs& in);
// The same, telling `progress` the tails formed so far and the total
// foreseen (the search's rounds left at most twice the bits of its bracket's
// width, and the answer's own tails), after each; from the computing
// threads, so it must be safe to call from several.
using InterpretProgress = std::function<void(std::int64_t done, std::int64_t total)>;
Interpretation Interpret(const InterpretInputs& in, const InterpretProgress& progress);

// P(R <= x | infected) against the design prevalence, for a chart: at
// `points` prevalences evenly from top / points to top (finite models: the
// counts d nearest to them, d / N), each within 1e-9 absolute.
struct CurvePoint {
    double prevalence = 0;
    double atMost = 0;
};
std::vector<CurvePoint> AtMostCurve(const InterpretInputs& in, double top, int points);
// Interpret and AtMostCurve up to top(answer) in one, the same values: the
// exact model's freedom search and chart share their work. Throws
// InterpretCancelled once the inputs' cancel flag is set.
struct AnswerAndCurve {
    Interpretation answer;
    std::vector<CurvePoint> curve;
};
AnswerAndCurve InterpretAndCurve(const InterpretInputs& in, const std::function<double(const Interpretation&)>& top,
                                 int points);

// P(free | result) by Bayes' rule for the herd-level reading: negative,
// pi HSp / (pi HSp + (1 - pi) (1 - HSe)); positive,
// pi (1 - HSp) / (pi (1 - HSp) + (1 - pi) HSe). The opposite tails are given
// as such (missHse = 1 - HSe, missHsp = 1 - HSp). Extended precision; nullopt
// where both terms are 0 (the result impossible under the prior).
std::optional<long double> ProbabilityFree(long double pi, bool negative, long double hse, long double missHse,
                                           long double hsp, long double missHsp);

// Confidence of freedom over rounds of testing, each read as negative.
struct Round {
    double herdSensitivity = 0;
    double herdSpecificity = 0;
};
struct RoundRow {
    std::int32_t round = 0;             // from 1
    std::optional<double> priorFree;    // the prior used in this round
    double herdSensitivity = 0;
    double herdSpecificity = 0;
    std::optional<double> probabilityFree;
};
// Round 1 uses pi itself; round t + 1 uses probability_free_t (1 - q), q the
// probability of introduction between rounds. Each round's value in extended
// precision, carried to the next unrounded; a round impossible under its
// prior leaves it and every later round empty.
std::vector<RoundRow> Rounds(double priorFree, double introduction, const std::vector<Round>& rounds);

}  // namespace pravex::interpret

namespace pravex::interpret {

// Texts shared by pravex-interpret and the Interpret window.
// The paragraph in the user's terms (one line; Wrapped breaks it): the
// result and its model, the probability of x or fewer reactors if infected
// against alpha and the confidence of freedom, the freedom prevalence, the
// probability of x or more if free, the herd-level reading and, with a prior,
// the probability of freedom. Probabilities cut to four decimals, by the
// shown-value rule where they stand beside alpha; beside an alpha or as a
// value below 0.0001, in significant digits (design/shownvalue.h). A result
// no herd gives, a perfectly specific test's reactor and a test whose reactor
// is no likelier in an infected herd than in a free one each say so in place
// of the freedom sentences.
std::string InterpretParagraph(const InterpretInputs& in, const Interpretation& r);
// Broken at blanks into lines of at most 78 characters, ending in a line
// feed, as every tool's paragraph is.
using design::Wrapped;
// The CSV header and the one row, each ending in a line feed; every number
// as its shortest round-trip decimal, empty where it does not apply.
std::string InterpretCsv(const InterpretInputs& in, const Interpretation& r);
// A probability cut (not rounded) to four decimals from the shortest decimal
// that reads back as it (0.95 gives 0.9500), as the texts show it.
std::string CutText(double p);
// A freedom prevalence as every text and chart shows it: rounded up to four
// significant digits, so that "shown free from f" stays true of the value
// shown (0.02192 would not be: P(R <= 0) there is above alpha); "0" for 0.
std::string FreedomPrevalenceText(double f);
// The freedom prevalence where the paragraph gives one: none for a result no
// herd gives, a perfectly specific test's reactor or a test whose reactor is
// no likelier in an infected herd than in a free one (the CSV keeps it).
std::optional<double> WordedFreedomPrevalence(const InterpretInputs& in, const Interpretation& r);
// The rounds' table as CSV (header and rows, empty fields where a round has
// no prior) or aligned text ("-" there, and RoundsNote's line after the
// table when it has one).
std::string RoundsCsv(const std::vector<RoundRow>& rows);
std::string RoundsText(const std::vector<RoundRow>& rows);
// Why later rounds show nothing: "round 1 is impossible under its prior:
// later rounds have no prior" (without the second part for the last round);
// empty when every round has its prior and its answer.
std::string RoundsNote(const std::vector<RoundRow>& rows);

}  // namespace pravex::interpret
