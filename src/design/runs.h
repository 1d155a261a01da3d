// The sample sizes in order, at a cost per size that does not grow with it.
//
// A tail P(X <= k) of one binomial or hypergeometric law is carried from n
// to n + 1 and from k to k + 1 with the term T = P(X = k) beside it:
//   binomial Bin(n, p):   L(n + 1) = L - p T,  T(n + 1) = T (n + 1)(1 - p) / (n + 1 - k),
//                         T(k + 1) = T (n - k) p / ((k + 1)(1 - p)),  L(k + 1) = L + T(k + 1);
//   hypergeometric Hyp(N, D, n):
//                         L(n + 1) = L - T (D - k) / (N - n),
//                         T(n + 1) = T (N - D - n + k)(n + 1) / ((n + 1 - k)(N - n)),
//                         T(k + 1) = T (D - k)(n - k) / ((k + 1)(N - D - n + k + 1)),
//                         L(k + 1) = L + T(k + 1).
// The carried values are not the rows' own (those come from the mode); they
// only decide: each carries a bound on its error, grown at every step by
// what the step can add (a relative 4 u on the term: one rounding each for
// q = 1 - p as the law holds it, the product, the quotient and the product
// with T; on the tail the term's error times its weight, and one rounding of
// each result), and
// where the carried tail lies within that bound, the row's own bound and the
// tie width of its target, the evaluator decides from the row. Elsewhere
// the carried value and the row's value lie on the same side of the target,
// so every decision is the one the rows would take. A fresh row from the
// mode restarts the carry every kAnchorSteps sizes, or once the bound
// passes kMaxCarriedError.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "design/design.h"
#include "design/evaluator.h"

namespace pravex::design {

struct Run {
    std::int32_t cut, start, end;
};

// HSe(end, cut) of a run as the pass carried it: within `error` of the
// value the evaluator gives (its own bound and the row's included); no
// estimate where error is negative.
struct RunEstimate {
    long double hse = 0;
    long double error = -1;
    bool Known() const { return error >= 0; }
};


// The row's own bound on its values: (7 w + 1) u + 2 kCutoff for widths w
// below 2.6 10^5 (a row of a million draws at one half is some 10^4 wide).
inline constexpr long double kRowBound = 1e-13L;
inline constexpr std::int32_t kMaxEstimatedInfected = 48;

// P(X <= k) of one law at (n, k), carried; see above.
class CarriedTail {
public:
    CarriedTail(const DesignEvaluator& ev, DesignEvaluator::Herd herd);

    // Starts from the row at n; false when the term at k lies outside the
    // row's window (the carried value is then not used).
    bool Anchor(std::int32_t n, std::int32_t k);
    void NextSize();  // n to n + 1
    void NextCut();   // k to k + 1
    bool Valid() const { return valid_; }
    long double Lower() const { return lower_; }
    long double Term() const { return term_; }
    // A bound on |Lower() - P(X <= k)|.
    long double Error() const { return error_; }
    long double TermError() const { return termError_; }  // relative
    std::int32_t n() const { return n_; }
    std::int32_t k() const { return k_; }
    std::int32_t StepsSinceAnchor() const { return steps_; }

private:
    DesignEvaluator::Law law_;
    const DesignEvaluator& ev_;
    DesignEvaluator::Herd herd_;
    std::int32_t n_ = 0, k_ = 0, steps_ = 0;
    long double lower_ = 0, term_ = 0, error_ = 0, termError_ = 0;  // termError_ relative
    bool valid_ = false;
};

struct Sweep {
    std::vector<Run> runs;
    std::vector<RunEstimate> estimates;  // one per run
    // Exact model: the free tail at each run's end (at end + backs[i]), for
    // ExactEstimate to estimate on the worker threads where asked; the
    // estimates above are then unknown.
    std::vector<CarriedTail> freeTails;
    std::vector<std::int8_t> backs;
};

// The exact model's HSe(n, c) from the free law's tail carried at
// (n + back, c - 1), back 0 or 1 (see SweepRuns): over the band of cells
// where the laws have mass (band.cpp) wherever every cell has a count of
// reactors from 1 to the free animals and the band costs less than an
// evaluation, whatever the number of infected; else over every count while
// the sample can hold at most kMaxEstimatedInfected infected animals; else
// no estimate. Safe from several threads at once.
class ExactEstimate {
public:
    explicit ExactEstimate(const DesignEvaluator& ev);
    RunEstimate At(const CarriedTail& free, std::int32_t back) const;

private:
    // Over a band of cells, for any number of infected (band.cpp).
    RunEstimate Band(const CarriedTail& free, std::int32_t back) const;
    // Over every infected count, while they are few.
    RunEstimate Triangle(const CarriedTail& free, std::int32_t back) const;

    const DesignEvaluator& ev_;
    bool usable_ = false;
    std::vector<std::vector<long double>> rows_;  // P(Bin(y, Se) = j)
};

// The runs of equal c(n) for n = 1 .. M in order, every decision the
// evaluator's own, with HSe at each run's end estimated: in the binomial and
// hypergeometric models from the infected herd's law carried the same way;
// in the exact model from the free law's carried tail (ExactEstimate, on the
// worker threads after the pass, for the runs the search asks about: ends.h): over a band (band.cpp), or while the
// sample can hold at most kMaxEstimatedInfected infected animals over every
// count:
//   HSe(n, c) = sum over y of P(Y = y) sum over j <= y of P(Bin(y, Se) = j) U(n - y, c - j),
// U(m, t) = P(Bin(m, q) >= t) stepped from U(n, c) = 1 - L by
//   U(n, t) = U(n, t + 1) + T(n, t),  T(n, t - 1) = T(n, t) t (1 - q) / ((n - t + 1) q),
//   U(m - 1, t) = U(m, t) - q T(m - 1, t - 1),  T(m - 1, j) = T(m, j) (m - j) / (m (1 - q)),
// each step's rounding (at most u of a value at most 1, four a step) and
// the terms' relative errors counted into the estimate's bound.
// std::nullopt when cancelled. progress(n) now and then.
std::optional<Sweep> SweepRuns(const DesignEvaluator& ev, std::int32_t maxSample,
                                          const std::function<bool()>& cancelled,
                                          const std::function<void(std::int32_t)>& progress);

}  // namespace pravex::design
