#include "interpret/interpret.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include "cpus/parallel.h"
#include "probability/infectedcount.h"
#include "probability/probability.h"
#include "interpret/reactortails.h"

namespace pravex::interpret {

namespace {

// The binomial model's freedom prevalence is searched on the grid k / 10^9.
constexpr std::int64_t kBinomialGrid = 1'000'000'000;

bool IsProportion(double v) { return v >= 0 && v <= 1; }  // false for NaN

std::optional<double> PrevalenceOf(const std::string& text)
{
    const auto number = ParseDecimal(text);
    if (!number || number->negative) return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    const char* start = text.data() + (text.front() == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(start, end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

design::DesignInputs DesignOf(const InterpretInputs& in, double prevalence)
{
    design::DesignInputs d;
    d.model = in.model;
    d.sens = in.sens;
    d.spec = in.spec;
    d.herd = in.herd;
    d.prevalence = prevalence;
    return d;
}

// The reactors of an infected herd: at d infected animals (exact) or at the
// prevalence p (the others).
ReactorLaw InfectedLaw(const InterpretInputs& in, std::int32_t infected, double prevalence)
{
    ReactorLaw law;
    law.n = in.sample;
    law.herd = in.herd;
    law.se = in.sens;
    law.sp = in.spec;
    switch (in.model) {
    case Model::Exact:
        law.kind = ReactorLaw::Kind::Mixture;
        law.marked = infected;
        break;
    case Model::Hypergeometric:
        law.kind = ReactorLaw::Kind::Hypergeometric;
        law.marked = design::FiguresOf(DesignOf(in, prevalence)).positives;
        break;
    case Model::Binomial: {
        law.kind = ReactorLaw::Kind::Binomial;
        const ExtendedShare share = ApparentShares(in.sens, in.spec, prevalence);
        law.p = share.positive;
        law.q = share.negative;
        break;
    }
    }
    return law;
}

ReactorLaw FreeLaw(const InterpretInputs& in)
{
    ReactorLaw law;
    law.n = in.sample;
    law.herd = in.herd;
    if (in.model == Model::Hypergeometric) {
        law.kind = ReactorLaw::Kind::Hypergeometric;
        law.marked = design::FiguresOf(DesignOf(in, 0.0)).freePositives;
    } else {
        law.kind = ReactorLaw::Kind::Binomial;
        law.p = 1.0L - in.spec;
        law.q = in.spec;
    }
    return law;
}

// P(R <= x | infected) at the grid point k: d = k infected (finite models,
// prevalence k / N) or the prevalence k / 10^9 (binomial); exact enough to
// compare with alpha.
ReactorLaw LawAt(const InterpretInputs& in, std::int64_t k);

long double AtMostAt(const InterpretInputs& in, std::int64_t k)
{
    return AtMost(LawAt(in, k), in.reactors, in.alpha);
}

// The run was cancelled: what is computed from here on is not used.
bool Stopped(const InterpretInputs& in) { return in.cancel && in.cancel->load(std::memory_order_relaxed); }

// The i-th of `parts` - 1 points splitting (bad, good) evenly on a
// logarithmic scale (from 1 when bad is 0): the freedom prevalence is mostly
// a small share of the herd, and a point in the upper half of a wide bracket
// is costly to evaluate.
std::int64_t LogSpacedPoint(std::int64_t bad, std::int64_t good, unsigned i, unsigned parts)
{
    const long double from = std::log(static_cast<long double>(std::max<std::int64_t>(bad, 1)));
    const long double to = std::log(static_cast<long double>(good));
    const auto k = static_cast<std::int64_t>(std::llround(std::exp(from + (to - from) * i / parts)));
    return std::clamp(k, bad + 1, std::max(bad + 1, good - 1));
}

// Where ln P reaches ln alpha on the line through the bracket's ends, inside
// it; the middle when an end's value is 0 (no logarithm).
std::int64_t Interpolated(std::int64_t bad, long double atBad, std::int64_t good, long double atGood, double alpha)
{
    const std::int64_t middle = LogSpacedPoint(bad, good, 1, 2);
    if (!(atBad > 0 && atGood > 0)) return middle;
    const long double lb = std::log(atBad), lg = std::log(atGood), la = std::log(static_cast<long double>(alpha));
    if (!(lb > lg)) return middle;
    const long double t = (lb - la) / (lb - lg);
    const auto k = static_cast<std::int64_t>(std::llround(bad + t * (good - bad)));
    return std::clamp(k, bad + 1, good - 1);
}

// Where ln P reaches ln alpha + shift, P(R <= x) being mostly Chernoff's
// bound times a factor that varies slowly: ln P(k) read as C(k) + r(k), C
// the bound's logarithm at k (which holds the curvature of a far tail) and
// r straight between the bracket's ends, solved by bisection on k (C falls
// as k grows); `predicted` is the model's ln P there. Where the bound says
// nothing at an end, or the bad end's value is 0 or not known,
// Interpolated (and predicted is NaN). Any guess inside the bracket keeps
// the search right; a good one saves its costly points.
ReactorLaw LawAt(const InterpretInputs& in, std::int64_t k);
std::int64_t Guessed(const InterpretInputs& in, std::int64_t bad, long double atBad, std::int64_t good,
                     long double atGood, long double shift, long double& predicted)
{
    predicted = std::numeric_limits<long double>::quiet_NaN();
    const auto bound = [&](std::int64_t k) { return LogTailBound(LawAt(in, k), in.reactors, true); };
    const long double cb = bound(bad), cg = bound(good);
    if (!(atBad > 0) || !(cb < 0 && cg < 0) || good - bad < 3) return Interpolated(bad, atBad, good, atGood, in.alpha);
    // Without the good end's value (the bracket's end from the bound alone),
    // the factor is taken as the bad end's.
    const long double rb = std::log(atBad) - cb, rg = atGood > 0 ? std::log(atGood) - cg : rb;
    const long double target = std::log(static_cast<long double>(in.alpha)) + shift;
    const auto model = [&](std::int64_t k) {
        return bound(k) + rb + (rg - rb) * static_cast<long double>(k - bad) / static_cast<long double>(good - bad);
    };
    std::int64_t lo = bad, hi = good;  // the model is above the target at lo, not at hi
    while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        (model(mid) > target ? lo : hi) = mid;
    }
    const std::int64_t k = std::clamp(hi, bad + 1, good - 1);
    predicted = model(k);
    return k;
}

// The law at grid point k (as AtMostAt forms it).
ReactorLaw LawAt(const InterpretInputs& in, std::int64_t k)
{
    const std::int64_t grid = in.model == Model::Binomial ? kBinomialGrid : in.herd;
    const double prevalence = static_cast<double>(k) / static_cast<double>(grid);
    return InfectedLaw(in, static_cast<std::int32_t>(std::min<std::int64_t>(k, in.herd)), prevalence);
}

// The largest k in [lo, hi] with test(k), test true then false as k grows
// and true at lo; by bisection.
template <class Test>
std::int64_t LastTrue(std::int64_t lo, std::int64_t hi, Test test)
{
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo + 1) / 2;
        if (test(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// A bracket (bad, good] for the search from Chernoff's bounds, which cost
// nothing: at good the bound on P(R <= x) is at most alpha (shown free), at
// bad the bound on P(R >= x + 1) is below 1 - alpha (so P(R <= x) is above
// alpha). Margins of 1e-6 in the logarithms cover their rounding.
std::pair<std::int64_t, std::int64_t> BoundedBracket(const InterpretInputs& in, std::int64_t top)
{
    constexpr long double kMargin = 1e-6L;
    const long double shown = std::log(static_cast<long double>(in.alpha)) - kMargin;
    const long double fails = std::log1p(-static_cast<long double>(in.alpha)) - kMargin;
    const auto surelyFree = [&](std::int64_t k) { return LogTailBound(LawAt(in, k), in.reactors, true) < shown; };
    const auto surelyNot = [&](std::int64_t k) { return LogTailBound(LawAt(in, k), in.reactors + 1, false) < fails; };
    // The first k surely shown free: the last one not, plus one.
    const std::int64_t good = surelyFree(top) ? LastTrue(0, top, [&](std::int64_t k) { return k == 0 || !surelyFree(k); }) + 1 : top;
    const std::int64_t bad = LastTrue(0, good - 1, [&](std::int64_t k) { return k == 0 || surelyNot(k); });
    return {bad, std::min(good, top)};
}

// Rounds left at most: three for each bit of the bracket's width.
std::int64_t RoundsLeft(std::int64_t bad, std::int64_t good)
{
    std::int64_t bits = 0;
    for (std::int64_t width = good - bad - 1; width > 0; width /= 2) ++bits;
    return 3 * bits;
}

// The search's counts for a progress line: told the rounds left after each.
using RoundsTold = std::function<void(std::int64_t left)>;

// The smallest k in [1, top] at or below alpha, given that top is and that
// P falls as k grows. Each round tries the point guessed on ln P (Guessed);
// a guess that did not halve the bracket's logarithm is followed by one
// aimed past the root, on the bracket's other side, by twice the last
// guess's miss (an accurate guess lands beside the root, and the next
// beside it on the other side); one that did not either, by a round that
// splits the bracket evenly. So the bracket's logarithm at least halves
// every three rounds however the guesses fare.
template <class AtMostAtK>
std::int64_t SmallestShownFree(const InterpretInputs& in, std::int64_t top, long double atZero, long double atTop,
                               AtMostAtK atMostAt, const RoundsTold& told)
{
    const auto bracket = BoundedBracket(in, top);
    std::int64_t bad = bracket.first, good = bracket.second;
    const long double unknown = std::numeric_limits<long double>::quiet_NaN();
    long double atBad = bad == 0 ? atZero : unknown, atGood = good == top ? atTop : unknown;
    enum class Round { Guess, Past, Split };
    constexpr long double kLeastPast = 1e-3L;  // in ln P
    Round next = Round::Guess;
    long double miss = 0;
    bool lastGood = false;
    const auto logWidth = [&] { return std::log(static_cast<long double>(good) / std::max<std::int64_t>(bad, 1)); };
    told(RoundsLeft(bad, good));
    while (good - bad > 1 && !Stopped(in)) {
        long double predicted = unknown;
        const long double past = std::max(2 * miss, kLeastPast);
        const long double shift = next == Round::Past ? (lastGood ? past : -past) : 0;
        const std::int64_t k =
            next == Round::Split ? LogSpacedPoint(bad, good, 1, 2) : Guessed(in, bad, atBad, good, atGood, shift, predicted);
        const long double before = logWidth();
        const long double value = atMostAt(k);
        lastGood = value <= in.alpha;
        (lastGood ? good : bad) = k;
        (lastGood ? atGood : atBad) = value;
        if (next == Round::Guess && value > 0 && !std::isnan(predicted)) miss = std::fabs(std::log(value) - predicted);
        const bool halved = logWidth() <= before / 2;
        next = halved ? Round::Guess : next == Round::Guess ? Round::Past : next == Round::Past ? Round::Split : Round::Guess;
        told(RoundsLeft(bad, good));
    }
    return good;
}

// The exact model's P(R <= x) for every count of infected animals at once
// (reactortails.h), built where it pays against `evaluations` counts formed
// each on its own and its span of infected in the sample is at most
// kMaxSharedSpan (its work grows as the square of the span); nullopt
// otherwise.
constexpr std::int32_t kMaxSharedSpan = 6000;
constexpr int kSearchPoints = 6;  // about what the search evaluates
std::optional<AtMostByInfected> SharedTails(const InterpretInputs& in, long double cutoff, int evaluations)
{
    if (in.reactors < 0 || in.reactors >= in.sample) return std::nullopt;
    std::optional<AtMostByInfected> shared(std::in_place, LawAt(in, 1), in.reactors, cutoff);
    if (shared->Span() > kMaxSharedSpan || !shared->Pays(evaluations)) return std::nullopt;
    if (!shared->Build()) return std::nullopt;
    return shared;
}

// A cutoff at which the shared tails decide against alpha but for values
// within about 2^-24 of it relative (their error, 16 cutoffs, is then at
// most 2^-24 alpha), and at most 1e-12 (rows that leave out less cost only a
// little more).
long double DecisionCutoff(const InterpretInputs& in)
{
    constexpr long double kMostCutoff = 1e-12L;
    return std::min(kMostCutoff, static_cast<long double>(in.alpha) * 0x1p-24L / 16);
}

// The smallest design prevalence from which the herd is shown free at every
// larger one. P(R <= x) falls as the prevalence grows when Se > 1 - Sp
// (searched), rises when Se < 1 - Sp and is flat when equal: then the
// largest prevalence decides for all of them at once.
// The exact model's shared tails, where the search builds them, are left in
// `shared` (for the chart).
std::optional<double> FreedomFrom(const InterpretInputs& in, std::optional<AtMostByInfected>& shared,
                                  const RoundsTold& told)
{
    const bool binomial = in.model == Model::Binomial;
    const std::int64_t top = binomial ? kBinomialGrid : in.herd;
    const long double ends[] = {AtMostAt(in, 0), AtMostAt(in, top)};
    if (!(ends[1] <= in.alpha)) return std::nullopt;
    const bool falls = static_cast<long double>(in.sens) > 1.0L - in.spec;
    const double gridStep = 1.0 / static_cast<double>(top);
    if (!falls) return binomial ? 0.0 : gridStep;
    if (ends[0] <= in.alpha) return binomial ? 0.0 : gridStep;  // binomial: the limit at 0+, a free herd's
    if (in.model == Model::Exact) shared = SharedTails(in, DecisionCutoff(in), kSearchPoints);
    const auto atMostAt = [&](std::int64_t k) {
        if (shared) {
            const long double v = shared->At(static_cast<std::int32_t>(k));
            const long double error = v * kMixtureRounding + shared->Error();
            if (v + error < in.alpha || v - error > in.alpha) return v;  // decided as the accurate tail would be
        }
        return AtMostAt(in, k);
    };
    const std::int64_t k = SmallestShownFree(in, top, ends[0], ends[1], atMostAt, told);
    return static_cast<double>(k) / static_cast<double>(top);
}

}  // namespace

std::optional<FieldError> CheckInputs(const InterpretInputs& in)
{
    const bool finite = in.model != Model::Binomial;
    if (finite && (in.herd < 1 || in.herd > kMaxHerd))
        return FieldError{Field::Herd, "out of range (1 to " + std::to_string(kMaxHerd) + ")"};
    const std::int32_t maxSample = finite ? in.herd : kMaxSampleBinomial;
    if (in.sample < 1 || in.sample > maxSample)
        return FieldError{Field::Sample, "out of range (1 to " + std::to_string(maxSample) +
                                             (finite ? ", the herd size)" : " for the binomial model)")};
    if (in.reactors < 0 || in.reactors > in.sample)
        return FieldError{Field::Reactors, "out of range (0 to " + std::to_string(in.sample) + ", the sample)"};
    if (!IsProportion(in.sens)) return FieldError{Field::Sens, "out of range (0 to 1)"};
    if (!IsProportion(in.spec)) return FieldError{Field::Spec, "out of range (0 to 1)"};
    const auto p = PrevalenceOf(in.prevalenceText);
    if (!p) return FieldError{Field::Prevalence, "not a number"};
    if (!(*p > 0 && *p <= 1)) return FieldError{Field::Prevalence, "out of range (above 0, at most 1)"};
    if (!(in.alpha > 0 && in.alpha < 1)) return FieldError{Field::Alpha, "out of range (above 0, below 1)"};
    if (in.cutPoint != 0 && (in.cutPoint < 1 || in.cutPoint > in.sample + 1))
        return FieldError{Field::CutPoint, "out of range (1 to " + std::to_string(in.sample + 1) + ")"};
    if (in.priorFree && !IsProportion(*in.priorFree)) return FieldError{Field::PriorFree, "out of range (0 to 1)"};
    return std::nullopt;
}

namespace {

// The chart's points are within kChartError of their values: below 1e-9.
constexpr long double kChartError = 1e-10L;

// The points from the exact model's shared tails where given (their error at
// most kChartError: 16 cutoffs + 1e-13 of the value), else each on its own.
std::vector<CurvePoint> CurveFrom(const InterpretInputs& in, double top, int points, const AtMostByInfected* shared)
{
    constexpr long double kChartFloor = 1e-9L;  // compared with it, so within its 2^-60 or better
    const bool binomial = in.model == Model::Binomial;
    const std::int64_t grid = binomial ? kBinomialGrid : in.herd;
    std::vector<CurvePoint> curve;
    std::int64_t last = 0;
    for (int i = 1; i <= points && !Stopped(in); ++i) {
        const auto k = std::clamp<std::int64_t>(std::llround(top * i / points * static_cast<double>(grid)), 1, grid);
        if (k == last) continue;
        last = k;
        const double atMost = static_cast<double>(shared ? shared->At(static_cast<std::int32_t>(k))
                                                         : AtMost(LawAt(in, k), in.reactors, kChartFloor));
        curve.push_back({static_cast<double>(k) / static_cast<double>(grid), atMost});
    }
    return curve;
}

std::optional<AtMostByInfected> ChartTails(const InterpretInputs& in, int points)
{
    constexpr long double kChartCutoff = kChartError / 16 / 2;  // half for the rounding
    return in.model == Model::Exact ? SharedTails(in, kChartCutoff, points) : std::nullopt;
}

}  // namespace

std::vector<CurvePoint> AtMostCurve(const InterpretInputs& in, double top, int points)
{
    const std::optional<AtMostByInfected> shared = ChartTails(in, points);
    return CurveFrom(in, top, points, shared ? &*shared : nullptr);
}

std::optional<long double> ProbabilityFree(long double pi, bool negative, long double hse, long double missHse,
                                           long double hsp, long double missHsp)
{
    const long double freeTerm = pi * (negative ? hsp : missHsp);
    const long double infectedTerm = (1.0L - pi) * (negative ? missHse : hse);
    if (freeTerm + infectedTerm == 0) return std::nullopt;
    return freeTerm / (freeTerm + infectedTerm);
}

namespace {

// Items 1, 2, 4 and 5: the tails of the answer at p*.
// atMost = P(R <= x | infected) and atLeast = P(R >= x + 1 | infected) are
// given (formed beside the search).
void AnswerTails(const InterpretInputs& in, Interpretation& r, const ReactorLaw& infected, long double atMost,
                 long double atLeast)
{
    const ReactorLaw free = FreeLaw(in);
    if (in.model == Model::Hypergeometric) {
        r.positives = infected.marked;
        r.freePositives = free.marked;
    }
    const std::int32_t x = in.reactors;
    r.pAtMostIfInfected = static_cast<double>(atMost);
    r.confidence = atLeast;
    r.shownFree = atMost <= in.alpha;
    const long double atLeastFree = AtLeast(free, x);
    r.pAtLeastIfFree = static_cast<double>(atLeastFree);
    r.unlikelyIfFree = atLeastFree <= in.alpha;

    const std::int32_t c = in.cutPoint == 0 ? x + 1 : in.cutPoint;
    r.cutPoint = c;
    r.negative = x < c;
    // At the default cut-point these are the two tails already formed.
    const bool atX = c == x + 1;
    const long double hse = atX ? r.confidence : AtLeast(infected, c), missHse = atX ? atMost : AtMost(infected, c - 1);
    const long double hsp = AtMost(free, c - 1), missHsp = AtLeast(free, c);
    r.herdSensitivity = static_cast<double>(hse);
    r.herdSpecificity = static_cast<double>(hsp);
    if (in.priorFree) {
        const auto pf = ProbabilityFree(*in.priorFree, r.negative, hse, missHse, hsp, missHsp);
        r.impossibleUnderPrior = !pf;
        if (pf) r.probabilityFree = static_cast<double>(*pf);
    }
}

// The freedom prevalence's search and the answer's two costly tails as
// tasks on the given threads, the search first (mostly the longest): they
// share no state (each thread keeps its own rows).
// The progress of the search and the answer's tails: each told done, and
// done plus what is left, after each step.
class Steps {
public:
    explicit Steps(const InterpretProgress& progress) : progress_(progress) {}
    void SearchLeft(std::int64_t left)
    {
        searchLeft_ = left;
        Done();
    }
    void TailDone()
    {
        --tailsLeft_;
        Done();
    }

private:
    void Done()
    {
        const std::int64_t done = ++done_;
        if (progress_) progress_(done, done + searchLeft_.load() + tailsLeft_.load());
    }
    const InterpretProgress& progress_;
    std::atomic<std::int64_t> done_{0}, searchLeft_{2}, tailsLeft_{2};
};

Interpretation InterpretKeeping(const InterpretInputs& in, std::optional<AtMostByInfected>& shared,
                                const InterpretProgress& progress = {})
{
    Interpretation r;
    r.prevalence = *PrevalenceOf(in.prevalenceText);
    if (in.model == Model::Exact) r.infected = static_cast<std::int32_t>(*InfectedCount(in.prevalenceText, in.herd));
    const ReactorLaw infected = InfectedLaw(in, r.infected, r.prevalence);
    std::optional<double> freedom;
    long double atMost = 0, atLeast = 0;
    Steps steps(progress);
    const RoundsTold told = [&steps](std::int64_t left) { steps.SearchLeft(left); };
    // The search and the two tails on the one parallel loop: the search, the
    // longest, is taken first.
    const std::function<void()> tasks[] = {[&] {
                                               freedom = FreedomFrom(in, shared, told);
                                               steps.SearchLeft(0);
                                           },
                                           [&] {
                                               atMost = AtMost(infected, in.reactors);
                                               steps.TailDone();
                                           },
                                           [&] {
                                               atLeast = AtLeast(infected, in.reactors + 1);
                                               steps.TailDone();
                                           }};
    ForEachIndex(
        static_cast<std::int64_t>(std::size(tasks)), in.threads,
        [&](std::int64_t i) { tasks[static_cast<std::size_t>(i)](); }, [] { return false; });
    AnswerTails(in, r, infected, atMost, atLeast);
    r.freedomFromPrevalence = freedom;
    return r;
}

}  // namespace

Interpretation Interpret(const InterpretInputs& in)
{
    std::optional<AtMostByInfected> shared;
    return InterpretKeeping(in, shared);
}

Interpretation Interpret(const InterpretInputs& in, const InterpretProgress& progress)
{
    std::optional<AtMostByInfected> shared;
    return InterpretKeeping(in, shared, progress);
}

// The search's shared tails serve the chart where they are fine enough.
AnswerAndCurve InterpretAndCurve(const InterpretInputs& in, const std::function<double(const Interpretation&)>& top,
                                 int points)
{
    std::optional<AtMostByInfected> shared;
    AnswerAndCurve r{InterpretKeeping(in, shared), {}};
    if (Stopped(in)) throw InterpretCancelled{};
    if (!shared || shared->Error() > kChartError / 2) shared = ChartTails(in, points);
    r.curve = CurveFrom(in, top(r.answer), points, shared ? &*shared : nullptr);
    if (Stopped(in)) throw InterpretCancelled{};
    return r;
}

std::vector<RoundRow> Rounds(double priorFree, double introduction, const std::vector<Round>& rounds)
{
    std::vector<RoundRow> rows;
    std::optional<long double> prior = priorFree;
    for (const Round& round : rounds) {
        RoundRow row;
        row.round = static_cast<std::int32_t>(rows.size()) + 1;
        row.herdSensitivity = round.herdSensitivity;
        row.herdSpecificity = round.herdSpecificity;
        std::optional<long double> posterior;
        if (prior) {
            row.priorFree = static_cast<double>(*prior);
            const long double hse = round.herdSensitivity, hsp = round.herdSpecificity;
            posterior = ProbabilityFree(*prior, true, hse, 1.0L - hse, hsp, 1.0L - hsp);
        }
        if (posterior) row.probabilityFree = static_cast<double>(*posterior);
        rows.push_back(row);
        prior = posterior ? std::optional<long double>(*posterior * (1.0L - introduction)) : std::nullopt;
    }
    return rows;
}

}  // namespace pravex::interpret
