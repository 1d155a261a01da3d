// Cheap bounds on the exact model's herd sensitivity, so that the search
// passes over the sizes they settle without estimating or evaluating them.
//
// Given Y = y infected in the sample, the reactors X_y = Bin(y, Se) +
// Bin(n - y, q) (q = 1 - Sp) are a sum of n independent 0/1 variables, and
// G(y) = P(X_y >= c). With Se >= q:
//  - Berry-Esseen for independent, not identically distributed summands
//    (Shevtsova 2010: C0 = 0.5600): sup over x of |P(X_y <= x) - Phi((x -
//    mu_y) / s_y)| <= Delta_y = 0.56 sum E|B - p|^3 / s_y^3, with E|B - p|^3 =
//    p (1 - p) (p^2 + (1 - p)^2) for a 0/1 variable of mean p. Hence
//    G(y) <= Phibar((c - mu_y) / s_y) + Delta_y (x rising to c) and
//    G(y) >= Phibar((c - 1 - mu_y) / s_y) - Delta_y (x = c - 1).
//  - G grows with y: one free animal made infected raises its chance of
//    reacting from q to Se, and G(y + 1) - G(y) = (Se - q) P(W = c - 1), W
//    the other n - 1 animals' reactors. W holds at least n - min(n, d) free
//    animals, and an independent summand never raises the largest point
//    mass (max_j P(A + B = j) = max_j sum_i P(B = i) P(A = j - i) <=
//    max_j P(A = j)), so P(W = c - 1) <= H(n - min(n, d)), H(m) =
//    max_j P(Bin(m, q) = j), which never grows with m for the same reason.
//  - The mixture: G(Y) <= G(y0) + (Se - q) H (Y - y0)+ for an integer
//    y0 >= E[Y], and E[(Y - y0)+] <= E[(Y - E[Y])+] = E|Y - E[Y]| / 2 <= sd(Y) / 2;
//    the same below with y0 <= E[Y]. Or, finer, the sum over Y's own row of
//    P(Y = y) times the bound at y.
// Every bound is widened by kMargin, far above the roundings of its few
// dozen operations (some 1e-16 relative each: the normal tails and H are
// formed in double, the rest in long double; Y's row within 1e-12) and
// the evaluator's own bound (1e-12), so it bounds the value the evaluator
// gives, and a value it puts below a target is below it by more than the
// tie width.
//
// Where nothing meets: with X0 ~ Bin(n, q) the free herd's reactors,
// HSe(n, c(n)) <= P(X0 >= c(n)) + TV(X, X0) <= 1 - tSp + E[Y] (Se - q) H(n -
// min(n, d)) (the y infected animals made free one by one, each step moving
// the law by at most (Se - q) times the largest point mass of the others,
// which hold at least n - min(n, d) free animals). On a block of sizes a ..
// b the right side is at most 1 - tSp + (b d / N)(Se - q) H(a - min(a, d)),
// and blocks growing by 1/64 cover 1 .. M in some 900 steps.
#pragma once

#include <cstdint>

#include "design/evaluator.h"

namespace pravex::design {

// Room above 1 for an upper bound: a value the evaluator sums to 1 may lie
// a rounding above it.
inline constexpr long double kAboveOne = 1 + 1e-9L;

// Bounds on the evaluator's HSe(n, c): lower <= value <= upper.
struct HseRange {
    long double lower = 0, upper = kAboveOne;
};

class HseBounds {
public:
    explicit HseBounds(const DesignEvaluator& ev);

    // Whether the bounds say anything: the exact model with 0 < q < 1 and
    // Se >= q, else every range is [0, 1] and NothingMeetsUpTo is false.
    bool Usable() const { return usable_; }
    // At Y's mean: a few logarithms and two normal tails.
    HseRange Coarse(std::int32_t n, std::int32_t c) const;
    // Over Y's row: two normal tails per count of infected in it.
    HseRange Fine(std::int32_t n, std::int32_t c) const;
    // True only when no size up to maxSample can meet both targets.
    bool NothingMeetsUpTo(std::int32_t maxSample) const;

    // H(m), the largest point mass of Bin(m, q), from above (a sqrt, see
    // the code).
    long double LargestPointMass(std::int32_t m) const;

private:
    // X_y's mean, standard deviation and Berry-Esseen term at y infected.
    struct Moments {
        long double mean, sd, delta;
        bool degenerate;  // no spread: no bound
        long double Upper(std::int32_t c, long double scale) const;  // on G(y), unclipped
        long double Lower(std::int32_t c, long double scale) const;
    };
    Moments AtInfected(std::int32_t n, long double y) const;

    const DesignEvaluator& ev_;
    bool usable_ = false;
    long double se_ = 0, q_ = 0, share_ = 0;  // share_ = d / N
    std::int32_t herd_ = 0, infected_ = 0;
};

// For tests only: the distance of every bound above from its normal tail
// (Berry-Esseen term, mixture term, margin) is multiplied by this, 1 as
// proven; a test shrinks it to show that a bound that claims too much changes
// answers that the full scan keeps. Not for use from several threads at once
// with a search.
void ScaleHseBoundsForTests(long double scale);

}  // namespace pravex::design
