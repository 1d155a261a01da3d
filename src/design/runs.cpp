#include "runs.h"

#include <cmath>
#include <limits>

namespace pravex::design {

namespace {

constexpr long double kUnit = std::numeric_limits<long double>::epsilon() / 2;  // u = 2^-64
// Slack on every first-order bound: the products of the (1 + d) factors
// differ from 1 + sum d by far less than this part.
constexpr long double kSlack = 1 + 1e-6L;
// The row's own bound: (7 w + 1) u + 2 kCutoff for widths w below 2.6 10^5
// (a row of a million draws at one half is some 10^4 wide).
constexpr long double kRowBound = 1e-13L;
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
        const long double p = law_.p;
        removed = p * term_;
        term_ *= static_cast<long double>(n + 1) * (1 - p) / static_cast<long double>(n + 1 - k);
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
        const long double p = law_.p;
        term_ *= static_cast<long double>(n - k) * p / (static_cast<long double>(k + 1) * (1 - p));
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

std::optional<std::vector<Run>> SweepRuns(const DesignEvaluator& ev, std::int32_t maxSample,
                                          const std::function<bool()>& cancelled,
                                          const std::function<void(std::int32_t)>& progress)
{
    std::vector<Run> runs;
    // c(1) is 1 or 2 (n + 1 always reaches); after a run of cut-point c,
    // c(n) = c + 1: the last n failed at c, and c(n) grows by one at most.
    std::int32_t cut = ev.Spec(1, 1).reaches ? 1 : 2, start = 1;
    CarriedTail tail(ev, DesignEvaluator::Herd::Free);
    tail.Anchor(1, cut - 1);
    for (std::int32_t n = 2; n <= maxSample; ++n) {
        tail.NextSize();
        const bool stale = tail.StepsSinceAnchor() >= kAnchorSteps || tail.Error() > kMaxCarriedError;
        if (tail.Valid() ? stale : tail.StepsSinceAnchor() >= kRetrySteps) tail.Anchor(n, cut - 1);
        if (!SpecReaches(ev, tail, n, cut)) {
            runs.push_back({cut, start, n - 1});
            ++cut;
            start = n;
            tail.NextCut();
        }
        if (n % kReportEvery == 0) {
            if (cancelled()) return std::nullopt;
            progress(n);
        }
    }
    runs.push_back({cut, start, maxSample});
    return runs;
}

}  // namespace pravex::design
