// Surveys of many herds: the herd test one level up.
//
// H herds of which D are infected; m herds are drawn without replacement and
// each is tested with a herd test of herd sensitivity HSe and herd
// specificity HSp; the survey is positive at k or more positive herds. With
// Y ~ Hyp(H, D, m) infected herds in the sample and q = 1 - HSp:
//   SSe(m, k) = sum over y of P(Y = y) P(Bin(y, HSe) + Bin(m - y, q) >= k),
//   SSp(m, k) = P(Bin(m, q) <= k - 1).
// These are the design finder's exact model with (H, D, m, HSe, HSp) in place
// of (N, d, n, Se, Sp): SSe is the tails module's mixture, summed as an upper
// tail (never 1 minus a lower sum), and the search over m is the design
// finder's own.
//
// A herd register is a different model: every listed herd is tested and
// each is infected independently with probability P (see RegisterSurvey).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cpus/runcontrol.h"
#include "design/design.h"

namespace pravex::survey {

inline constexpr std::int32_t kMaxHerds = 1'000'000;
inline constexpr double kDefaultTarget = 0.95;
// Costs within this relative distance of each other count as equal.
inline constexpr double kCostTieWidth = 1e-12;
inline constexpr double kMaxCost = 1e9;

struct Population {
    std::int32_t herds = 0;     // H
    std::int32_t infected = 0;  // D, 1 to H
};

// A herd test: HSe and HSp as shown, and the figures the survey's sums read,
// in extended precision. A herd test formed from the animal test carries its
// own tails (FromTails): HSe and HSp, and 1 - HSp as the free herd's upper
// tail, never 1 minus HSp, so a small 1 - HSp keeps its relative precision
// (the survey's SSe is as precise relative as it is). A typed one (the
// two-double constructor) reads the doubles as exact, 1 - HSp formed from
// them in extended precision (exact for HSp of at least 2^-11).
struct HerdTest {
    HerdTest() = default;
    HerdTest(double hse, double hsp);
    static HerdTest FromTails(const design::HerdTails& tails);

    double hsens = 0;  // HSe
    double hspec = 0;  // HSp
    long double sens = 0;           // HSe
    long double spec = 0;           // HSp
    long double falsePositive = 1;  // 1 - HSp
};

struct Targets {
    double sens = kDefaultTarget;  // survey sensitivity
    double spec = kDefaultTarget;  // survey specificity
};

// One survey's probabilities and whether they reach the targets, decided as
// the design finder decides (in 50 digits on the inputs as decimals where
// they lie within design::kTieWidth of the target; a target of 1 only where
// the support makes the probability exactly 1).
struct SurveyRow {
    std::int32_t herdsSampled = 0;  // m
    std::int32_t cutPoint = 0;      // k
    double sens = 0;                // SSe
    double spec = 0;                // SSp
    bool sensMeets = false;
    bool specMeets = false;
};

// The survey sums' relative bound (EvaluateSurvey, DesignSurvey and
// RegisterSurvey up to 10^4 herds; see each).
inline constexpr long double kSurveyBound = 1e-14L;

// SSe and SSp of m herds at cut-point k (1 <= m <= H; any k >= 1, k > m
// giving SSe = 0 and SSp = 1), from the herd test's figures as it carries
// them (HSe, HSp and 1 - HSp in extended precision). Proven: within
// (7 w + 6 s + 2) u relative of the exact survey for those figures (the
// tails module's bound; u = 2^-64, w the rows' widths, s the span of Y),
// below 5e-15 for rows narrower than 10^5, with what the rows leave out
// below 1e-15 of the value (formed again in 50 or 350 digits where it would
// not be); the figures' own errors (their rows' bounds, some 10^-16 for a
// herd test of 10^4 animals) reach SSe in proportion to the herds whose
// results it hangs on, first order. Measured: every SSe and SSp of the
// tests' exact cases within 1e-16 relative of its 50-digit value, and so
// within kSurveyBound.
SurveyRow EvaluateSurvey(const Population& pop, const HerdTest& test, std::int32_t m, std::int32_t k,
                         const Targets& targets = {});

// The smallest m (up to maxHerds) that meets both targets, with its k, the
// smallest cut-point whose SSp reaches the target, and the size from which
// every larger m up to maxHerds also meets.
struct SurveyDesign {
    std::int32_t maxHerds = 0;
    bool found = false;
    SurveyRow design;
    std::optional<std::int32_t> allLargerMeetFrom;  // empty when maxHerds fails
};

// Threads (0: every CPU the process may run on), the cancel flag and the
// progress, as the design search takes them.
using Control = RunControl;

// std::nullopt only when cancelled. allLargerMeetFrom is left out (and the
// search stops at the smallest design) when `smallestOnly`.
std::optional<SurveyDesign> DesignSurvey(const Population& pop, const HerdTest& test, const Targets& targets,
                                         std::int32_t maxHerds, const Control& control = {},
                                         bool smallestOnly = false);

// SSe and SSp at m = 1 .. last (at most H), each at k(m), the smallest k
// whose SSp reaches its target: the design finder's table one level up, or
// only the first and last m of each run of equal k(m) (`runEnds`, the line
// through them draws the same sawtooth). std::nullopt only when cancelled.
std::optional<std::vector<SurveyRow>> SurveyChartRows(const Population& pop, const HerdTest& test,
                                                      const Targets& targets, std::int32_t last, bool runEnds,
                                                      const Control& control = {});

// ------------------------------------------------------------ least cost

// The animal test and the herd it is used in: the design finder's model,
// Se, Sp, herd size N and within-herd design prevalence p* (its targets are
// not used).
using AnimalTest = design::DesignInputs;

struct Costs {
    double herd = 0;    // per herd sampled
    double animal = 0;  // per animal tested
};

// cost = m (herd + n animal)
double SurveyCost(const Costs& costs, std::int32_t n, std::int32_t m);

struct CostChoice {
    std::int32_t sampleSize = 0;  // n animals a herd
    std::int32_t cutPoint = 0;    // c reactors
    HerdTest herd;                // HSe(n, c), HSp(n, c)
    SurveyDesign survey;          // its (m, k), all larger meet from
    double cost = 0;
};

// n runs from 1 to the herd size or the design finder's largest sample,
// whichever is smaller (the binomial model too: the herd bounds n).
std::int32_t LargestAnimalSample(const AnimalTest& test);

// The (n, c) and (m, k) of least cost that meet the survey targets; costs
// within kCostTieWidth relative are equal, ties go to the smaller m, then the
// smaller n, then the smaller c. Outer optional empty when cancelled; inner
// empty when nothing meets.
std::optional<std::optional<CostChoice>> LeastCost(const Population& pop, const AnimalTest& test,
                                                   const Costs& costs, const Targets& targets,
                                                   std::int32_t maxHerds, const Control& control = {});

// For each n = 1 .. LargestAnimalSample, its best c by the same rules
// (survey.found false where no c meets); allLargerMeetFrom is not filled.
std::optional<std::vector<CostChoice>> LeastCostTable(const Population& pop, const AnimalTest& test,
                                                      const Costs& costs, const Targets& targets,
                                                      std::int32_t maxHerds, const Control& control = {});

// The same answers by evaluating every (n, c), for the tests.
std::optional<CostChoice> LeastCostFullScan(const Population& pop, const AnimalTest& test, const Costs& costs,
                                            const Targets& targets, std::int32_t maxHerds);

// ------------------------------------------------------------ herd register

enum class HerdNote {
    None,
    TargetsNotMet,  // largest sample at the smallest cut-point reaching the herd specificity target
    SampleCapped,   // a fixed sample larger than the herd: the whole herd
    NeverPositive,  // a fixed cut-point above n + 1 becomes n + 1
    SampleCappedNeverPositive,
};
const char* HerdNoteText(HerdNote note);

struct HerdPlan {
    std::int32_t herdSize = 0;
    std::int32_t sampleSize = 0;
    std::int32_t cutPoint = 0;
    HerdTest test;
    HerdNote note = HerdNote::None;
};

// How each herd is tested: from the design finder at the herd targets for its
// size, or a fixed sample n at a fixed cut-point c, or at the smallest
// cut-point whose HSp reaches the herd specificity target.
struct HerdPlanRule {
    AnimalTest animal;  // model, Se, Sp, p*, herd targets (its herd is set per herd)
    std::optional<std::int32_t> sample, cut;  // a cut only with a sample
    // Each size's search looks first at the cut-point of the size before
    // (plans the same; false plans each size alone, for comparison).
    bool seeded = true;
};

// The plans for the herds' sizes, in their order (each size's design found
// once); std::nullopt when cancelled.
std::optional<std::vector<HerdPlan>> PlanHerds(const std::vector<std::int32_t>& sizes, const HerdPlanRule& rule,
                                               const Control& control = {});

// Each listed herd is infected independently with probability P, so it is
// positive with probability p_i = P HSe_i + (1 - P)(1 - HSp_i), each formed
// from the herd test's own figures (1 - HSp_i its tail, never 1 minus HSp's
// double), and 1 - p_i = P (1 - HSe_i) + (1 - P) HSp_i likewise:
//   SSe(k) = P(sum of Bernoulli(p_i) >= k),
//   SSp(k) = P(sum of Bernoulli(1 - HSp_i) <= k - 1),
// exact Poisson-binomial sums. SSe includes the chance that no listed herd is
// infected. k = 1 .. H + 1.
struct RegisterAnswer {
    std::int32_t herds = 0;
    bool found = false;  // a k meets both targets (or k was given)
    SurveyRow row;       // herdsSampled = herds
};

// k given: its SSe and SSp; otherwise the smallest k whose SSp reaches the
// target, found when its SSe reaches too.
RegisterAnswer RegisterSurvey(const std::vector<HerdTest>& herds, double prevalence, const Targets& targets,
                              std::optional<std::int32_t> cut = std::nullopt, const Control& control = {});

}  // namespace pravex::survey
