// The design finder: the smallest sample size and cut-point that reach a
// target herd sensitivity and herd specificity.
//
// For every sample size n from 1 to the largest M, c(n) is the smallest
// cut-point whose herd specificity HSp(n, c) reaches the target specificity
// (c = n + 1 always does, with HSp exactly 1); n meets the targets when the
// herd sensitivity HSe(n, c(n)) reaches the target sensitivity. A probability
// reaches a target when it is at least the target; where the two lie within
// kTieWidth of each other the comparison is made again in 50-digit decimal
// arithmetic on the inputs as decimals (the shortest decimal text that reads
// back as the double, so 0.95 is 95/100 there).
//
// The three models:
//  - Binomial: each sampled animal tests positive with the apparent prevalence
//    AP = p Se + (1 - p)(1 - Sp); HSe(n, c) = P(Bin(n, AP) >= c),
//    HSp(n, c) = P(Bin(n, 1 - Sp) < c).
//  - Hypergeometric: the report's own model. The herd of N holds
//    D = round(AP N) test-positive animals (D0 = round((1 - Sp) N) when free)
//    and the sample is drawn without replacement.
//  - Exact: the herd holds d = InfectedCount(p, N) = max(1, round(p N))
//    infected animals, with p N formed from p's decimal digits (0.35 of 10 is
//    3.5, so 4), halves to even, as the other FreeCalc tools count; the sample
//    holds Y ~ Hyp(N, d, n) of them and each sampled animal is tested
//    independently, so the reactors are X = Bin(Y, Se) + Bin(n - Y, 1 - Sp);
//    HSe(n, c) = P(X >= c). A free herd's reactors are Bin(n, 1 - Sp), so HSp
//    is the binomial one. HSe is summed over the infected in the sample or,
//    where that costs less (large herds), over the herd's reactors (the same
//    law; reactors.h); the choice depends on n alone, so a design has one
//    value wherever it is shown. The two sums agree to within a unit in the
//    last place of the double.
// The hypergeometric model's D and D0 are the double times N in extended
// precision, rounded to the nearest integer with halves to even, as the
// report forms them (WholeCount).
//
// The binomial model's AP and 1 - AP are each formed in extended precision
// (ApparentShares), not as the report's double: the rows read their odds.
//
// Every probability is a tail of its law for the inputs' doubles, proven
// within the tails module's relative bound ((7 w + 1) u for one row, u =
// 2^-64, w its width; the exact model's mixtures as tails.h and reactors.h
// count them) plus what the rows leave out (2 TailCutoff, 1.7e-21,
// absolute), and for the binomial model AP's own rounding, 8.0002 u times
// the tail's condition (at most 15 n u in all, as reactortails.h counts
// it): within 1e-12 absolute everywhere, and within 1e-14 relative of any
// value above 1e-6 for samples up to 10^4. Measured: the tests' exact cases
// within some 1e-16 relative.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cpus/runcontrol.h"

namespace pravex::design {

enum class Model { Binomial, Hypergeometric, Exact };

// Limits of the inputs.
inline constexpr std::int32_t kMaxHerd = 1'000'000;
inline constexpr std::int32_t kMaxSampleFinite = 1'000'000;    // and never above the herd
inline constexpr std::int32_t kMaxSampleBinomial = 100'000;
inline constexpr std::int32_t kDefaultMaxSample = 10'000;      // finite models: the herd if smaller
inline constexpr double kDefaultTarget = 0.95;
inline constexpr double kTieWidth = 1e-12;

struct DesignInputs {
    Model model = Model::Exact;
    double sens = 0.9;         // Se of the individual test
    double spec = 0.99;        // Sp of the individual test
    std::int32_t herd = 0;     // N; unused by the binomial model
    double prevalence = 0.01;  // p, design prevalence within an infected herd
    // p as the user typed it ("0.35", ".35", "3.5e-1"), for the exact model's
    // infected count; empty for a p that arrives as a double, which counts by
    // its shortest decimal that reads back (ShortestDecimal). It must read as
    // `prevalence`.
    std::string prevalenceText;
    double targetSens = kDefaultTarget;
    double targetSpec = kDefaultTarget;
    std::int32_t maxSample = 0;  // M; 0 means the default for the model
    // Se, 1 - Sp and Sp as the exact model's sums read them, where the caller
    // holds them closer than the doubles above: a survey's herd test, whose
    // figures are tails in extended precision (1 - HSp its own upper tail,
    // not 1 minus HSp's double). Unset, they are sens, 1 - spec and spec.
    // The texts, the counts and the 50-digit ties still read the doubles.
    struct Rates {
        long double sens = 0;
        long double falsePositive = 0;
        long double spec = 1;
    };
    std::optional<Rates> rates;
};

// Which input is wrong and why: the caller names the field in its own words
// (an option name, a field label).
enum class InputField { Sens, Spec, Herd, Prevalence, TargetSens, TargetSpec, MaxSample };
enum class InputProblem { NotANumber, OutOfRange, AboveHerd, HerdNeeded };
struct InputError {
    InputField field;
    InputProblem problem;
};
// "not a number", "out of range (0 to 1)", "above the herd size", ...
std::string ProblemText(const InputError& error);

// The first wrong input, if any. A herd given to the binomial model is not an
// error (the model does not use it).
std::optional<InputError> CheckInputs(const DesignInputs& in);

// M after defaults: min(herd, 10,000) for the finite models, 10,000 for the
// binomial one, unless maxSample is set.
std::int32_t EffectiveMaxSample(const DesignInputs& in);

// The herd's counts the model uses: d infected (exact), D and D0 test
// positives (hypergeometric); AP and 1 - Sp as the report forms them.
struct HerdFigures {
    double apparentPrevalence = 0;  // AP
    double falsePositive = 0;       // 1 - Sp as ApparentPrevalence(0) forms it
    std::int32_t infected = 0;      // d = InfectedCount(p, N), exact model
    std::int32_t positives = 0;     // D = round(AP N), hypergeometric model
    std::int32_t freePositives = 0; // D0 = round((1 - Sp) N), hypergeometric model
};
HerdFigures FiguresOf(const DesignInputs& in);

// One sample size of the table.
struct DesignRow {
    std::int32_t sampleSize = 0;
    std::int32_t cutPoint = 0;  // c(n)
    double hsens = 0;           // HSe(n, c(n))
    double hspec = 0;           // HSp(n, c(n))
    bool meets = false;
};

struct DesignAnswer {
    std::int32_t maxSample = 0;  // M searched
    HerdFigures figures;
    bool found = false;
    // When found: the smallest n that meets, with its c(n), HSe and HSp.
    DesignRow design;
    // The size m from which every n up to M meets; empty when M fails, or
    // while only the first answer is known.
    std::optional<std::int32_t> allLargerMeetFrom;
    bool complete = false;  // allLargerMeetFrom has been decided
    // When nothing meets: the largest HSe(n, c(n)) over n = 1 .. M (the
    // smallest such n), i.e. the best reached at the target specificity.
    DesignRow best;
};

// How a caller steers a long search: threads (0: every CPU the process may run on), a cancel flag
// read between evaluations (a GUI worker sets it when newer input arrives),
// progress, and the first answer (the smallest design, before the size from
// which all larger meet) as soon as it is known.
struct DesignControl : RunControl {
    std::function<void(const DesignAnswer&)> firstAnswer;
    // A cut-point where the smallest design likely lies (a neighbouring
    // herd's, 0 for none). The first pass over the runs then ends a block
    // there, so that the runs beyond it are not evaluated when it is right;
    // the runs before it are still all decided, so it never changes an answer.
    std::int32_t likelyCut = 0;
};

// The threads a search uses when DesignControl::threads is 0: every CPU the
// process may run on.
unsigned DefaultThreads();

// The answer; std::nullopt only when cancelled. The inputs must pass
// CheckInputs.
std::optional<DesignAnswer> FindDesign(const DesignInputs& in, const DesignControl& control = {});

// Every sample size 1 .. M in order; std::nullopt only when cancelled.
std::optional<std::vector<DesignRow>> DesignTable(const DesignInputs& in, const DesignControl& control = {});

// The rows at the first and the last size of every run of equal c(n), in
// order of n (one row where a run has one size): within a run HSe rises and
// HSp falls with n, so the line through these rows draws the table's sawtooth
// at a fraction of its cost (two evaluations per cut-point). The rows are the
// table's own, bit for bit. std::nullopt only when cancelled.
std::optional<std::vector<DesignRow>> DesignRunEnds(const DesignInputs& in, const DesignControl& control = {});

// HSe(n, c) and HSp(n, c) of one design (any n and c, for charts and tests).
struct HerdProbabilities {
    double hsens = 0;
    double hspec = 0;
};
HerdProbabilities EvaluateDesign(const DesignInputs& in, std::int32_t n, std::int32_t cut);
// The same as the tails they are, in extended precision, with 1 - HSp as the
// free herd's own upper tail P(reactors >= c), never 1 minus HSp: within the
// tails module's bounds relative of each (tails.h, reactors.h).
struct HerdTails {
    long double hsens = 0;          // HSe(n, c)
    long double hspec = 1;          // HSp(n, c)
    long double falsePositive = 0;  // 1 - HSp(n, c)
};
HerdTails EvaluateTails(const DesignInputs& in, std::int32_t n, std::int32_t cut);

// Texts shared by pravex-design and the Design window.
const char* ModelName(Model model);  // "binomial", "hypergeometric", "exact"
// The paragraph for a plan: inputs, targets, "Sample n animals and declare the
// herd positive at c or more reactors", HSe and HSp reached, and the size from
// which every larger sample also meets (or that nothing up to M meets). Its
// probabilities are shown to four decimals beside their targets as
// ShownProbability shows them; a cut-point above the sample size is said to
// never declare the herd positive. Ends with a line feed.
std::string DesignParagraph(const DesignInputs& in, const DesignAnswer& answer);
// The header and one row (five empty fields when nothing meets), each line
// ending in a line feed; probabilities to 17 significant digits.
std::string DesignCsv(const DesignAnswer& answer);
// The table: CSV header and rows, or an aligned text table.
std::string DesignTableCsvHeader();
std::string DesignTableCsvRow(const DesignRow& row);
std::string DesignTableTextHeader();
// The aligned row shows each probability as ShownProbability does beside its
// target, to 12 decimals; the CSV keeps 17 significant digits and its
// meets_targets column says the decision.
std::string DesignTableTextRow(const DesignRow& row, const DesignInputs& in);
// A probability to 17 significant digits, as the CSV prints it.
std::string CsvProbability(double value);

}  // namespace pravex::design
