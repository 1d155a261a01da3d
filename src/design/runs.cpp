#include "design/runs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pravex::design {

namespace {

constexpr long double kUnit = std::numeric_limits<long double>::epsilon() / 2;  // u = 2^-64
// Slack on every first-order bound: the products of the (1 + d) factors
// differ from 1 + sum d by far less than this part.
constexpr long double kSlack = 1 + 1e-6L;
constexpr std::int32_t kAnchorSteps = 4096;
constexpr long double kMaxCarriedError = 1e-14L;
constexpr std::int32_t kRetrySteps = 64;     // after a row whose window misses k
constexpr std::int32_t kReportEvery = 4096;  // sizes between progress and cancel checks

}  // namespace

CarriedTail::CarriedTail(const DesignEvaluator& ev, DesignEvaluator::Herd herd)
    : law_(ev.LawOf(herd)), ev_(ev), herd_(herd)
{
}

bool CarriedTail::Anchor(std::int32_t n, std::int32_t k)
{
    thread_local PmfRow<long double> row;
    ev_.Row(herd_, n, row);
    n_ = n;
    k_ = k;
    steps_ = 0;
    lower_ = row.Lower(k);
    term_ = row.Term(k);
    const long double cutoff = TailCutoff<long double>();
    const long double rowUnits = 7.0L * (row.hi() - row.lo() + 1) + 1;
    valid_ = term_ > 0 && lower_ > 0;
    error_ = rowUnits * kUnit * lower_ + 2 * cutoff;
    termError_ = valid_ ? rowUnits * kUnit + 2 * cutoff / term_ : 0;
    return valid_;
}

void CarriedTail::NextSize()
{
    const std::int64_t n = n_, k = k_;
    ++n_;
    ++steps_;
    if (!valid_) return;
    long double removed = 0;  // the mass that moves above k
    if (law_.hypergeometric) {
        const std::int64_t N = law_.N, D = law_.D;
        removed = term_ * (static_cast<long double>(D - k) / static_cast<long double>(N - n));
        term_ *= static_cast<long double>((N - D - n + k) * (n + 1)) / static_cast<long double>((n + 1 - k) * (N - n));
        termError_ = (termError_ + 2 * kUnit) * kSlack;
    } else {
        const long double p = law_.p, q = law_.q;
        removed = p * term_;
        term_ *= static_cast<long double>(n + 1) * q / static_cast<long double>(n + 1 - k);
        termError_ = (termError_ + 4 * kUnit) * kSlack;
    }
    lower_ -= removed;
    error_ = (error_ + removed * (termError_ + 3 * kUnit) + kUnit * std::fabs(lower_)) * kSlack;
    valid_ = term_ > 0;
}

void CarriedTail::NextCut()
{
    const std::int64_t n = n_, k = k_;
    ++k_;
    if (!valid_) return;
    if (law_.hypergeometric) {
        const std::int64_t N = law_.N, D = law_.D;
        term_ *= static_cast<long double>((D - k) * (n - k)) / static_cast<long double>((k + 1) * (N - D - n + k + 1));
        termError_ = (termError_ + 2 * kUnit) * kSlack;
    } else {
        const long double p = law_.p, q = law_.q;
        term_ *= static_cast<long double>(n - k) * p / (static_cast<long double>(k + 1) * q);
        termError_ = (termError_ + 5 * kUnit) * kSlack;
    }
    lower_ += term_;  // P(X = k + 1)
    error_ = (error_ + term_ * termError_ + kUnit * lower_) * kSlack;
    valid_ = term_ > 0;
}

namespace {

// HSp(n, c) reaches the target: from the carried tail where it is clearly on
// one side (beyond its bound, the row's and the tie width), else from the
// evaluator.
bool SpecReaches(const DesignEvaluator& ev, const CarriedTail& tail, std::int32_t n, std::int32_t c)
{
    const double target = ev.inputs().targetSpec;
    if (tail.Valid() && target < 1) {
        const long double margin = tail.Error() + kRowBound + kTieWidth;
        if (std::fabs(tail.Lower() - target) > margin) return tail.Lower() >= target;
    }
    return ev.Spec(n, c).reaches;
}

}  // namespace


ExactEstimate::ExactEstimate(const DesignEvaluator& ev) : ev_(ev)
{
    const DesignInputs& in = ev.inputs();
    usable_ = in.model == Model::Exact;
    rows_.resize(kMaxEstimatedInfected + 1);
    PmfRow<long double> row;
    for (std::int32_t y = 0; y <= kMaxEstimatedInfected; ++y) {
        row.Binomial(y, ev.Se());
        for (std::int32_t j = 0; j <= y; ++j) rows_[static_cast<std::size_t>(y)].push_back(row.Term(j));
    }
}

RunEstimate ExactEstimate::At(const CarriedTail& free, std::int32_t back) const
{
    const RunEstimate band = Band(free, back);
    return band.Known() ? band : Triangle(free, back);
}

RunEstimate ExactEstimate::Triangle(const CarriedTail& free, std::int32_t back) const
{
    const std::int32_t n = free.n() - back, c = free.k() + 1;
    if (!usable_ || !free.Valid() || n < 1) return {};
    // The row's top lies above the mean n d / N: no need to build it to see.
    const std::int64_t d = ev_.figures().infected, N = ev_.inputs().herd;
    if (d > kMaxEstimatedInfected && n * d > kMaxEstimatedInfected * N) return {};
    thread_local PmfRow<long double> infected;
    infected.Hypergeometric(ev_.inputs().herd, ev_.figures().infected, n);
    const std::int32_t ylo = infected.lo(), yhi = infected.hi();
    if (yhi > kMaxEstimatedInfected) return {};
    const long double q = ev_.FalsePositive();
    // T(m, j) for j = c - yhi - 1 .. c - 1 at index j - (c - yhi - 1), and
    // U(m, t) for t = c - yhi .. c at index t - (c - yhi), at m = n + back.
    const std::int32_t w = yhi + 1, jlo = c - yhi - 1;
    std::vector<long double> T(static_cast<std::size_t>(w + 1)), U(static_cast<std::size_t>(w + 1));
    std::int32_t m = free.n();
    T[static_cast<std::size_t>(yhi)] = free.Term();
    for (std::int32_t j = c - 1; j > jlo; --j) {  // T(m, j - 1) from T(m, j)
        const long double t = T[static_cast<std::size_t>(j - jlo)];
        T[static_cast<std::size_t>(j - 1 - jlo)] = j - 1 < 0 ? 0 : t * (j * (1 - q)) / ((m - j + 1) * q);
    }
    U[static_cast<std::size_t>(yhi)] = 1 - free.Lower();
    for (std::int32_t t = c - 1; t >= c - yhi; --t)
        U[static_cast<std::size_t>(t - (c - yhi))] = t <= 0 ? 1 : U[static_cast<std::size_t>(t + 1 - (c - yhi))] + T[static_cast<std::size_t>(t - jlo)];
    long double total = 0;
    const auto mix = [&](std::int32_t y) {  // the infected count y = n - m
        long double inner = 0;
        for (std::int32_t j = 0; j <= y; ++j) inner += rows_[static_cast<std::size_t>(y)][static_cast<std::size_t>(j)] * U[static_cast<std::size_t>(c - j - (c - yhi))];
        total += infected.Term(y) * inner;
    };
    for (;; --m) {
        if (n - m >= ylo) mix(n - m);
        if (n - m == yhi || m == 0) break;
        // One free animal fewer: T first (it feeds U), then U.
        const long double inverse = 1 / (m * (1 - q));
        for (std::int32_t j = jlo; j <= c - 1; ++j) {
            long double& t = T[static_cast<std::size_t>(j - jlo)];
            t = j < 0 || j > m - 1 ? 0 : t * (static_cast<long double>(m - j) * inverse);
        }
        for (std::int32_t t = c - yhi; t <= c; ++t)
            if (t > 0) U[static_cast<std::size_t>(t - (c - yhi))] -= q * T[static_cast<std::size_t>(t - 1 - jlo)];
    }
    // Every value is at most 1 and has passed at most 2 w + 2 steps of four
    // roundings; the terms' relative errors reach U through at most w + 1
    // of them each.
    const long double steps = 2.0L * w + 2;
    const long double termError = free.TermError() + 8 * steps * kUnit;
    const long double error = (w + 1) * free.Error() + steps * (w + 1) * (termError + 8 * kUnit);
    return {total, 2 * error + kRowBound};
}

// A little over a screen: the pass keeps two carried tails, the run being
// formed and its estimate in one loop, and a split would hand that state
// back and forth at every size.
std::optional<Sweep> SweepRuns(const DesignEvaluator& ev, std::int32_t maxSample,
                               const std::function<bool()>& cancelled,
                               const std::function<void(std::int32_t)>& progress)
{
    Sweep sweep;
    // A target specificity of 0 is reached by every HSp, so c(n) = 1 at
    // every size: one run and no pass (whose values, near 0, would all fall
    // within the tie width and go to the 50-digit rows). No estimate: the
    // run's end is evaluated.
    if (ev.inputs().targetSpec <= 0) {
        sweep.runs.push_back({1, 1, maxSample});
        sweep.estimates.push_back({});
        return sweep;
    }
    // Room for the runs ahead (cut-points reach about M q plus some
    // standard deviations): a hint only, sparing the copies of growth.
    const long double q = ev.figures().falsePositive;
    const auto expected = static_cast<std::size_t>(std::min<long double>(
        maxSample, maxSample * q + 10 * std::sqrt(maxSample * q * (1 - q)) + 16));
    sweep.runs.reserve(expected);
    sweep.estimates.reserve(expected);
    if (ev.inputs().model == Model::Exact) sweep.freeTails.reserve(expected), sweep.backs.reserve(expected);
    // c(1) is 1 or 2 (n + 1 always reaches); after a run of cut-point c,
    // c(n) = c + 1: the last n failed at c, and c(n) grows by one at most.
    std::int32_t cut = ev.Spec(1, 1).reaches ? 1 : 2, start = 1;
    CarriedTail tail(ev, DesignEvaluator::Herd::Free);
    // The infected herd's law where it is a single one.
    const bool single = ev.inputs().model != Model::Exact;
    CarriedTail infected(ev, DesignEvaluator::Herd::Infected);
    const auto anchor = [&](std::int32_t n) {
        tail.Anchor(n, cut - 1);
        if (single) infected.Anchor(n, cut - 1);
    };
    // HSe at (n, cut) with the tails at n (single laws), or the free tail
    // kept for ExactEstimate (`back` 1 for n - 1 from it).
    const auto estimate = [&](std::int32_t back) -> RunEstimate {
        if (!single) {
            sweep.freeTails.push_back(tail);
            sweep.backs.push_back(static_cast<std::int8_t>(back));
            return {};
        }
        if (!infected.Valid()) return {};
        return {1 - infected.Lower(), infected.Error() + kUnit + kRowBound};
    };
    anchor(1);
    RunEstimate last = single ? estimate(0) : RunEstimate{};  // the single law's estimate at n - 1
    for (std::int32_t n = 2; n <= maxSample; ++n) {
        tail.NextSize();
        if (single) infected.NextSize();
        const bool stale = tail.StepsSinceAnchor() >= kAnchorSteps || tail.Error() > kMaxCarriedError ||
                           (single && infected.Valid() && infected.Error() > kMaxCarriedError);
        if (tail.Valid() ? stale : tail.StepsSinceAnchor() >= kRetrySteps) anchor(n);
        if (!SpecReaches(ev, tail, n, cut)) {
            sweep.runs.push_back({cut, start, n - 1});
            sweep.estimates.push_back(single ? last : estimate(1));
            ++cut;
            start = n;
            tail.NextCut();
            if (single) infected.NextCut();
        }
        if (single) last = estimate(0);
        if (n % kReportEvery == 0) {
            if (cancelled()) return std::nullopt;
            progress(n);
        }
    }
    sweep.runs.push_back({cut, start, maxSample});
    sweep.estimates.push_back(single ? last : estimate(0));
    return sweep;
}

}  // namespace pravex::design
