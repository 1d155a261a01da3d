// HSe of the exact model by the herd's reactors, at a cost per sample size
// that does not grow with the infected animals in the sample.
//
// Every animal of the herd has its test outcome whether sampled or not: the
// d infected react with Se, the N - d free with q, independently, so the herd
// holds R = Bin(d, Se) + Bin(N - d, q) reactors, and a sample of n drawn
// without replacement holds Hyp(N, R, n) of them. The same law as the
// mixture over the infected in the sample (ExactMixture), summed the other
// way:
//   P(X >= c) = sum over R of P(R) U_R,  U_R = P(Hyp(N, R, n) >= c).
// The weights P(R) depend on the herd alone and are made once. With
// k = c - 1, one more reactor in the herd (R to R + 1) moves a sample of k
// reactors to k + 1 with chance (n - k) / (N - R), and the term at k follows
// by a ratio of whole numbers:
//   U_(R+1) = U_R + T_R (n - k) / (N - R),
//   T_(R+1) = T_R (R + 1)(N - R - n + k) / ((R + 1 - k)(N - R)),
// T_R = P(Hyp(N, R, n) = k). The term is taken from one row built at the R
// whose mean sample count is k (where T_R is largest, and so well inside the
// row's window), walked down by the inverse ratio until it is below
// kCutoff (the U_R below that are at most about that: k lies above their
// bulk), and the sum runs upwards from there: sums and products of positive
// numbers only, so small tails keep their relative precision down to the
// absolute kCutoff that every row leaves out.
//
// Precision, with u the unit roundoff, w the row's width and s the span of R
// walked: the term carries (7 w + 1) u from the row and 2 u a step (an exact
// 64-bit quotient and a product), U_R 3 u a step more, the final sum s u and
// the weights (8 wA + 7 wB + 2) u (two rows and their convolution); what is
// left out is at most (s + 4) kCutoff. So HSe is within
// ((7 w + 8 wA + 7 wB) + 6 s + 6) u relative plus (s + 4) kCutoff absolute:
// below 2e-14 for the largest herd (w, wA, wB below 10^4, s below 2 10^4).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tails/tails.h"

namespace pravex {

template <class Real>
class ReactorMixture {
public:
    // The weights P(R) for a herd of N with d infected, tests Se and q.
    ReactorMixture(std::int32_t N, std::int32_t d, const Real& se, const Real& q);

    // P(X >= c) for a sample of n; safe from several threads at once.
    Real Upper(std::int32_t n, std::int32_t c) const;

    // The span of R with weight: the work of one Upper beyond its row.
    std::int32_t Span() const { return static_cast<std::int32_t>(weights_.size()); }

private:
    std::int32_t N_, rlo_ = 0;
    std::vector<Real> weights_;  // P(R = rlo_ + i)
    std::vector<Real> rest_;     // the sum of weights_ from i on
};

// ---------------------------------------------------------------------------

template <class Real>
ReactorMixture<Real>::ReactorMixture(std::int32_t N, std::int32_t d, const Real& se, const Real& q) : N_(N)
{
    PmfRow<Real> infected, free;
    infected.Binomial(d, se);
    free.Binomial(N - d, q);
    const std::int32_t lo = infected.lo() + free.lo(), hi = infected.hi() + free.hi();
    std::vector<Real> w(static_cast<std::size_t>(hi - lo + 1), Real(0));
    for (std::int32_t a = infected.lo(); a <= infected.hi(); ++a) {
        const Real pa = infected.Term(a);
        Real* out = w.data() + (a + free.lo() - lo);
        for (std::int32_t b = free.lo(); b <= free.hi(); ++b) *out++ += pa * free.Term(b);
    }
    // Edges whose weights together are at most kCutoff are left out.
    const Real cutoff = TailCutoff<Real>();
    std::size_t first = 0, last = w.size();
    for (Real dropped = 0; first + 1 < last && (dropped += w[first]) <= cutoff;) ++first;
    for (Real dropped = 0; last - 1 > first && (dropped += w[last - 1]) <= cutoff;) --last;
    weights_.assign(w.begin() + static_cast<std::ptrdiff_t>(first), w.begin() + static_cast<std::ptrdiff_t>(last));
    rlo_ = lo + static_cast<std::int32_t>(first);
    rest_.resize(weights_.size());
    Real sum = 0;
    for (std::size_t i = weights_.size(); i-- > 0;) rest_[i] = sum += weights_[i];
}

template <class Real>
Real ReactorMixture<Real>::Upper(std::int32_t n, std::int32_t c) const
{
    if (c <= 0) return Real(1);
    if (c > n) return Real(0);
    const Real cutoff = TailCutoff<Real>();
    const std::int64_t N = N_, k = c - 1;
    const std::int32_t rhi = rlo_ + Span() - 1;
    // The R whose mean count n R / N is nearest k.
    const auto centre = static_cast<std::int32_t>(std::clamp<std::int64_t>((k * N + n / 2) / n, rlo_, rhi));
    thread_local PmfRow<Real> row;
    row.Hypergeometric(N_, centre, n);
    const Real tc = row.Term(static_cast<std::int32_t>(k));
    // Downwards: T_(R-1) = T_R (R - k)(N - R + 1) / (R (N - R - n + k + 1)).
    thread_local std::vector<Real> below;
    below.clear();
    Real t = tc;
    std::int32_t start = centre;
    while (start > rlo_ && t > cutoff) {
        const std::int64_t R = start;
        t *= Real((R - k) * (N - R + 1)) / Real(R * (N - R - n + k + 1));
        below.push_back(t);
        --start;
    }
    // The sum from `start` up: U there is the row's own where the walk ended
    // at the centre, 0 (at most about kCutoff) where the term fell below it,
    // and the upper tail of a row of its own where it met the weights' edge.
    Real u = 0;
    if (start == centre) {
        u = row.Upper(c);
    } else if (t > cutoff) {
        row.Hypergeometric(N_, start, n);
        u = row.Upper(c);
    }
    Real total = 0;
    t = below.empty() ? tc : below.back();
    for (std::int32_t R = start;; ++R) {
        total += weights_[static_cast<std::size_t>(R - rlo_)] * u;
        if (R == rhi) break;
        const std::int64_t r = R;
        u += t * (Real(n - k) / Real(N - r));
        if (R + 1 < centre) {
            t = below[static_cast<std::size_t>(centre - R - 2)];
        } else if (R + 1 == centre) {
            t = tc;
        } else if (t != 0) {  // a term of 0 stays 0: no k reactors possible
            const Real rho = Real((r + 1) * (N - r - n + k)) / Real((r + 1 - k) * (N - r));
            // Past the centre the ratios only fall: the later steps add at
            // most t rho / (1 - rho) to U; below kCutoff of it, U stays.
            if (rho < 1 && t * rho <= cutoff * u * (1 - rho)) {
                total += u * rest_[static_cast<std::size_t>(R + 1 - rlo_)];
                break;
            }
            t *= rho;
        }
    }
    return std::min(total, Real(1));
}

}  // namespace pravex
