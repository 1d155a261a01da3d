// Accurate binomial and hypergeometric probabilities and tails.
//
// A row holds the probabilities P(X = k) of one distribution over the window
// of k where they matter. Both distributions are log-concave: the ratio
// r(k) = P(X = k + 1) / P(X = k) never increases with k. The row starts at the
// mode with the value 1 (well conditioned: no power, no coefficient), walks
// outwards by the ratio recurrence, and stops on each side as soon as the
// geometric bound on everything beyond, t r / (1 - r) with r < 1 the next
// ratio outwards, is below kCutoff times the sum so far. The terms are then
// divided by their sum. No value is ever below kCutoff relative to the mode,
// so nothing underflows or overflows however small P(X = k) itself is
// (0.99^100000 lies far outside the window and counts as left out).
//
// Precision, with u the unit roundoff of Real (2^-64 for the x87 long double):
//  - each ratio step rounds at most 4 times (two products of exact integers,
//    one division, the product with the running term, plus the shared p/(1-p)
//    that carries 2), so a term |k - mode| steps out is within
//    6 |k - mode| u relative of the exact ratio product;
//  - the sum and each cumulative sum add at most w u relative (w the window's
//    width), the normalising division one more u;
//  - the mass left out is at most 2 kCutoff (both sides).
// So every term, Lower and Upper is within (7 w + 1) u relative of the exact
// window value plus 2 kCutoff absolute: for the widest rows used here
// (w < 10^4) below 5e-15 in long double, below 1e-44 in 50 digits.
// Upper tails are summed from the top down and lower tails from the bottom
// up, so a small tail is within (7 w + 1) u relative of itself, plus the mass
// left out beyond the window: not only accurate relative to 1.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "probability/laws.h"

namespace pravex {

// The mass a row may leave out on each side, relative to its sum: 2^-7 of
// Real's epsilon (8.5e-22 for long double).
template <class Real>
Real TailCutoff()
{
    return std::numeric_limits<Real>::epsilon() / 128;
}

template <class Real>
class PmfRow {
public:
    // Bin(n, p), 0 <= p <= 1: the law's support, mode and ratios as
    // BinomialLaw gives them (laws.h).
    void Binomial(std::int32_t n, const Real& p);
    // The same with q = 1 - p as the caller holds it (formed as a sum of its
    // own, not as 1 - p): the ratios read the odds p / q, so a p near 1 keeps
    // the relative precision of q.
    void Binomial(std::int32_t n, const Real& p, const Real& q);

    // Hyp(N, D, n) as HypergeometricLaw gives it (laws.h); the ratios'
    // integer products are exact in long double (below 2^64).
    void Hypergeometric(std::int32_t N, std::int32_t D, std::int32_t n);

    // The mass each side may leave out, relative to the row's sum (default
    // TailCutoff): a smaller one widens the window, so that a far tail is
    // kept relative to itself rather than to 1.
    void SetCutoff(const Real& cutoff) { cutoff_ = cutoff; }

    std::int32_t lo() const { return lo_; }  // window
    std::int32_t hi() const { return hi_; }
    Real Term(std::int32_t k) const { return k < lo_ || k > hi_ ? Real(0) : terms_[Index(k)]; }
    // P(X <= k): exactly 0 below the support, exactly 1 from its top.
    Real Lower(std::int32_t k) const;
    // P(X >= k): exactly 1 from the support's bottom down, 0 above its top.
    Real Upper(std::int32_t k) const;

private:
    template <class Up, class Down>
    void Build(std::int32_t mode, Up up, Down down);
    std::size_t Index(std::int32_t k) const { return static_cast<std::size_t>(k - lo_); }

    std::int32_t supportLo_ = 0, supportHi_ = 0;
    std::int32_t lo_ = 0, hi_ = 0;
    Real cutoff_ = TailCutoff<Real>();
    std::vector<Real> terms_, lower_, upper_, scratch_;
};

// HSe of the exact model: P(X >= c) for X = Bin(Y, Se) + Bin(n - Y, q),
// Y ~ Hyp(N, d, n):
//   sum over y of P(Y = y) sum over j of P(Bin(y, Se) = j) P(Bin(n - y, q) >= c - j).
// Neighbouring y differ by one animal, so only one row of each kind is built
// from its mode; the others follow by one draw each:
//   P(Bin(y + 1, Se) = j) = Se P(Bin(y, Se) = j - 1) + (1 - Se) P(Bin(y, Se) = j),
//   P(Bin(m + 1, q) >= t) = q P(Bin(m, q) >= t - 1) + (1 - q) P(Bin(m, q) >= t),
// sums of positive terms, 3 roundings each, so s draws add at most 3 s u
// relative. The infected rows drop an edge term once it is at most kCutoff
// (at most one a side per draw, so at most 2 s kCutoff more left out). The
// free rows' tails are kept only for the t that later rows and the inner sums
// read. With w the rows' widths and s the span of y: within
// (7 w + 6 s + 2) u relative plus (4 + 2 s) kCutoff absolute: below 2e-15
// for the largest herds here.
//
// The rows Bin(y, Se) are made upwards in y and read downwards, so they
// cannot all be kept: a herd of 10^6 would want gigabytes. The draws are
// made once to set marks (a copy of the row) at even steps, and each stretch
// between two marks is drawn again from its mark, the last stretch first,
// in as many levels as it takes to keep at most RowSlots rows or marks a
// level (some kRowBytes). Every row is drawn by the same steps from the same
// start, so the values are the same bits as if all were kept; the work is
// one pass of the draws more a level.
template <class Real>
class ExactMixture {
public:
    Real Upper(std::int32_t N, std::int32_t d, std::int32_t n, const Real& se, const Real& q, std::int32_t c);
    // kCutoff above, for every row (default TailCutoff).
    void SetCutoff(const Real& cutoff)
    {
        cutoff_ = cutoff;
        infected_.SetCutoff(cutoff);
        start_.SetCutoff(cutoff);
    }

    // The mass the sum may leave out at the ends of the infected counts'
    // window (the band below); 0, the default, sums the whole window. The
    // bound it keeps is added to the error above: (5 + 2 s) kCutoff absolute
    // with a drop of kCutoff.
    void SetBandDrop(const Real& drop) { bandDrop_ = drop; }
    // The band of infected counts y the last Upper summed over.
    std::int32_t BandLo() const { return bandLo_; }
    std::int32_t BandHi() const { return bandHi_; }

    // The bytes of rows (or marks) a level keeps: kRowBytes unless set. Fewer
    // cost a pass of the draws more a level, never a different value.
    static constexpr std::size_t kRowBytes = std::size_t{16} << 20;
    void SetRowBytes(std::size_t bytes) { rowBytes_ = bytes; }

private:
    // Bin(y, Se) from j = lo.
    struct Draw {
        std::int32_t lo = 0;
        std::vector<Real> terms;
    };
    // One infected animal more: Bin(y, Se) to Bin(y + 1, Se).
    void DrawOnce(Draw& row, const Real& se) const;
    // The `count` rows from the one in walk_ (row 0 of them) kept as rows
    // 0 .. count - 1 (count at most slots_); with `extent`, their j noted.
    void KeepRows(std::int32_t count, const Real& se, bool extent);
    // visit(from + i, row) for the rows i = count - 1 down to 0 from the one
    // in walk_ (row 0), at `level` of the marks; prepare() once every row's
    // j is noted (level 0, before the first visit).
    template <class Prepare, class Visit>
    void Backwards(std::size_t level, std::int32_t from, std::int32_t count, const Real& se, const Prepare& prepare,
                   const Visit& visit);
    Real InnerSum(std::size_t row, std::int32_t c, std::int32_t base) const;
    // Above U(y) = P(Bin(y, Se) + Bin(n - y, q) >= c), from rows of its own.
    Real UpperBoundAt(std::int32_t n, std::int32_t y, const Real& se, const Real& q, std::int32_t c);
    // The y that Upper sums over, within the hypergeometric row's window.
    void Band(std::int32_t n, const Real& se, const Real& q, std::int32_t c);

    Real bandDrop_ = 0;
    std::int32_t bandLo_ = 0, bandHi_ = -1;
    PmfRow<Real> probeInfected_, probeFree_;

    PmfRow<Real> infected_, start_;
    Real cutoff_ = TailCutoff<Real>();
    // The rows or marks a level keeps: rowBytes_ of rows as wide as
    // `width`, at least two (one level more halves the rows at worst).
    std::int32_t RowSlots(std::int32_t width) const;
    std::size_t rowBytes_ = kRowBytes;
    std::int32_t slots_ = 2;
    // Up to slots_ rows Bin(y, Se): row i holds its terms from j = rowLo_[i]
    // at rowTerms_[rowStart_[i]] up to rowStart_[i + 1].
    std::vector<Real> rowTerms_;
    std::vector<std::size_t> rowStart_;
    std::vector<std::int32_t> rowLo_;
    Draw walk_;
    std::vector<std::vector<Draw>> marks_;  // a level's marks, each level's own
    std::int32_t jlo_ = 0, jhi_ = 0;        // the j every row holds, from the first pass
    std::vector<Real> freeUpper_;  // P(Bin(m, q) >= t) at t = base + index
};

// ---------------------------------------------------------------------------

template <class Real>
template <class Up, class Down>
void PmfRow<Real>::Build(std::int32_t mode, Up up, Down down)
{
    const Real cutoff = cutoff_;
    // Downwards from the mode into scratch_ (mode - 1, mode - 2, ...). The
    // ratio towards the next term is formed once and serves both the step
    // and the test whether the rest can be left out.
    scratch_.clear();
    Real sum = 1, t = 1;
    std::int32_t k = mode;
    Real r = k > supportLo_ ? down(k) : Real(0);  // P(k - 1) / P(k)
    while (k > supportLo_) {
        t *= r;
        scratch_.push_back(t);
        sum += t;
        if (--k == supportLo_) break;
        r = down(k);
        if (r < 1 && t * r <= cutoff * sum * (1 - r)) break;
    }
    lo_ = k;
    terms_.assign(scratch_.rbegin(), scratch_.rend());
    terms_.push_back(Real(1));
    t = 1;
    k = mode;
    r = k < supportHi_ ? up(k) : Real(0);  // P(k + 1) / P(k)
    while (k < supportHi_) {
        t *= r;
        terms_.push_back(t);
        sum += t;
        if (++k == supportHi_) break;
        r = up(k);
        if (r < 1 && t * r <= cutoff * sum * (1 - r)) break;
    }
    hi_ = k;
    const std::size_t w = terms_.size();
    lower_.resize(w);
    upper_.resize(w);
    for (auto& v : terms_) v /= sum;
    Real acc = 0;
    for (std::size_t i = 0; i < w; ++i) lower_[i] = acc += terms_[i];
    acc = 0;
    for (std::size_t i = w; i-- > 0;) upper_[i] = acc += terms_[i];
}

template <class Real>
void PmfRow<Real>::Binomial(std::int32_t n, const Real& p)
{
    Binomial(n, p, 1 - p);
}

template <class Real>
void PmfRow<Real>::Binomial(std::int32_t n, const Real& p, const Real& q)
{
    const BinomialLaw<Real> law(n, p, q);
    const TermRange support = Support(law);
    supportLo_ = support.first;
    supportHi_ = support.last;
    if (supportLo_ == supportHi_) {
        lo_ = hi_ = supportLo_;
        terms_.assign(1, Real(1));
        lower_ = upper_ = terms_;
        return;
    }
    const Real odds = Odds(law);
    const Real inverse = InverseOdds(law);
    Build(
        Mode(law), [&](std::int32_t k) { return UpRatio(law, odds, k); },
        [&](std::int32_t k) { return DownRatio(law, inverse, k); });
}

template <class Real>
void PmfRow<Real>::Hypergeometric(std::int32_t N, std::int32_t D, std::int32_t n)
{
    const HypergeometricLaw law{N, D, n};
    const TermRange support = Support(law);
    supportLo_ = support.first;
    supportHi_ = support.last;
    if (supportLo_ == supportHi_) {
        lo_ = hi_ = supportLo_;
        terms_.assign(1, Real(1));
        lower_ = upper_ = terms_;
        return;
    }
    Build(
        Mode(law), [&](std::int32_t k) { return Quotient<Real>(UpRatio(law, k)); },
        [&](std::int32_t k) { return Quotient<Real>(DownRatio(law, k)); });
}

template <class Real>
Real PmfRow<Real>::Lower(std::int32_t k) const
{
    if (k < supportLo_) return Real(0);
    if (k >= supportHi_) return Real(1);
    if (k < lo_) return Real(0);
    if (k >= hi_) return lower_.back();
    return lower_[Index(k)];
}

template <class Real>
Real PmfRow<Real>::Upper(std::int32_t k) const
{
    if (k <= supportLo_) return Real(1);
    if (k > supportHi_) return Real(0);
    if (k > hi_) return Real(0);
    if (k <= lo_) return upper_.front();
    return upper_[Index(k)];
}

template <class Real>
std::int32_t ExactMixture<Real>::RowSlots(std::int32_t width) const
{
    constexpr std::size_t kLeast = 2, kMost = std::numeric_limits<std::int32_t>::max();
    const std::size_t rowBytes = sizeof(Real) * static_cast<std::size_t>(std::max(width, 1));
    return static_cast<std::int32_t>(std::clamp<std::size_t>(rowBytes_ / rowBytes, kLeast, kMost));
}

template <class Real>
void ExactMixture<Real>::DrawOnce(Draw& row, const Real& se) const
{
    const Real cutoff = cutoff_;
    std::vector<Real>& draw = row.terms;
    // From the top down so each term reads the one below it before that is
    // replaced.
    draw.push_back(Real(0));
    for (std::size_t i = draw.size() - 1; i > 0; --i) draw[i] = se * draw[i - 1] + (1 - se) * draw[i];
    draw[0] = (1 - se) * draw[0];
    if (draw.size() > 1 && draw.back() <= cutoff) draw.pop_back();
    if (draw.size() > 1 && draw.front() <= cutoff) {
        draw.erase(draw.begin());
        ++row.lo;
    }
}

template <class Real>
void ExactMixture<Real>::KeepRows(std::int32_t count, const Real& se, bool extent)
{
    rowTerms_.clear();
    rowStart_.assign(1, 0);
    rowLo_.clear();
    for (std::int32_t i = 0;; ++i) {
        rowLo_.push_back(walk_.lo);
        rowTerms_.insert(rowTerms_.end(), walk_.terms.begin(), walk_.terms.end());
        rowStart_.push_back(rowTerms_.size());
        if (extent) {
            jlo_ = std::min(jlo_, walk_.lo);
            jhi_ = std::max(jhi_, walk_.lo + static_cast<std::int32_t>(walk_.terms.size()) - 1);
        }
        if (i + 1 == count) break;
        DrawOnce(walk_, se);
    }
}

template <class Real>
template <class Prepare, class Visit>
void ExactMixture<Real>::Backwards(std::size_t level, std::int32_t from, std::int32_t count, const Real& se,
                                   const Prepare& prepare, const Visit& visit)
{
    const bool first = level == 0;
    if (count <= slots_) {
        KeepRows(count, se, first);
        if (first) prepare();
        for (std::int32_t i = count; i-- > 0;) visit(from + i, static_cast<std::size_t>(i));
        return;
    }
    const std::int32_t every = count / slots_ + (count % slots_ != 0);
    if (marks_.size() <= level) marks_.resize(level + 1);
    std::size_t used = 0;
    for (std::int32_t i = 0;; ++i) {
        if (i % every == 0) {
            if (marks_[level].size() <= used) marks_[level].emplace_back();
            marks_[level][used++] = walk_;
        }
        if (first) {
            jlo_ = std::min(jlo_, walk_.lo);
            jhi_ = std::max(jhi_, walk_.lo + static_cast<std::int32_t>(walk_.terms.size()) - 1);
        }
        if (i + 1 == count) break;
        DrawOnce(walk_, se);
    }
    if (first) prepare();
    for (std::size_t m = used; m-- > 0;) {
        // marks_ may grow at the levels below: read this level's by index.
        walk_ = marks_[level][m];
        const auto skip = static_cast<std::int32_t>(m) * every;
        Backwards(level + 1, from + skip, std::min(every, count - skip), se, prepare, visit);
    }
}

template <class Real>
Real ExactMixture<Real>::InnerSum(std::size_t row, std::int32_t c, std::int32_t base) const
{
    Real inner = 0;
    std::int32_t j = rowLo_[row];
    for (std::size_t i = rowStart_[row]; i < rowStart_[row + 1]; ++i, ++j)
        inner += rowTerms_[i] * freeUpper_[static_cast<std::size_t>(c - j - base)];
    return inner;
}

// The inner sum of one y from a row of each kind: within (7 w + 1) u
// relative of the rows' values, and each row leaves out at most 2 kCutoff of
// the law's mass, so U(y) is at most the sum plus 4 kCutoff; the bound
// takes 10^-12 relative and 8 kCutoff for room.
template <class Real>
Real ExactMixture<Real>::UpperBoundAt(std::int32_t n, std::int32_t y, const Real& se, const Real& q, std::int32_t c)
{
    probeInfected_.SetCutoff(cutoff_);
    probeFree_.SetCutoff(cutoff_);
    probeInfected_.Binomial(y, se);
    probeFree_.Binomial(n - y, q);
    Real inner = 0;
    for (std::int32_t j = probeInfected_.lo(); j <= probeInfected_.hi(); ++j)
        inner += probeInfected_.Term(j) * probeFree_.Upper(c - j);
    return inner * (1 + Real(1e-12L)) + 8 * cutoff_;
}

// Why the band may leave out what it does. With Se >= q, U(y) never falls
// as y grows: an infected animal in place of a free one reacts at least as
// often (couple their two draws); with Se < q it never rises. On the light
// side (below, with Se >= q), everything beyond an end a weighs at most
// U(a) P(Y < a): the end is the one farthest in (by bisection) at which that
// bound, with U from UpperBoundAt and the row's tail (10^-12 relative for its
// rounding), is at most half of bandDrop_. On the heavy side U is largest at
// the window's edge, yet far below 1 in a far tail: from the edge e inwards,
// each of kBandChunks stretches [e, m) weighs at most U(e) P(Y < m) (with
// Se >= q mirrored), and m is the farthest at which that is at most
// bandDrop_ / 2 / kBandChunks. So at most bandDrop_ is left out, whatever
// the probes' order; the band holds the dominant terms of a far tail, where
// the whole window at a tiny cutoff is two or three times as wide.
template <class Real>
void ExactMixture<Real>::Band(std::int32_t n, const Real& se, const Real& q, std::int32_t c)
{
    constexpr int kBandChunks = 8;
    bandLo_ = infected_.lo();
    bandHi_ = infected_.hi();
    if (!(bandDrop_ > 0) || bandLo_ == bandHi_) return;
    const Real room = 1 + Real(1e-12L), half = bandDrop_ / 2, chunk = half / kBandChunks;
    const bool rises = se >= q;
    // The mass beyond y on the light side (rises: below y), on the heavy
    // side from y outwards (rises: above y), each bounded above.
    const auto lightBeyond = [&](std::int32_t y) {
        return (rises ? infected_.Lower(y - 1) : infected_.Upper(y + 1)) * room;
    };
    const auto heavyFrom = [&](std::int32_t y) { return (rises ? infected_.Upper(y) : infected_.Lower(y)) * room; };
    // The farthest y from `from` towards `to` (one step past the last
    // candidate) with keep(y), keep(from) holding.
    const auto farthest = [](std::int32_t from, std::int32_t to, const auto& keep) {
        while (std::abs(to - from) > 1) {
            const std::int32_t mid = from + (to - from) / 2;
            (keep(mid) ? from : to) = mid;
        }
        return from;
    };
    std::int32_t& heavy = rises ? bandHi_ : bandLo_;
    std::int32_t& light = rises ? bandLo_ : bandHi_;
    const std::int32_t inwards = rises ? -1 : 1;
    for (int k = 0; k < kBandChunks && heavy != light; ++k) {
        const Real u = UpperBoundAt(n, heavy, se, q, c);  // U on the stretch from heavy outwards is at most u
        const std::int32_t edge = heavy;
        const auto keep = [&](std::int32_t y) { return y == edge || u * heavyFrom(y - inwards) <= chunk; };
        heavy = farthest(edge, light + inwards, keep);
        if (heavy == edge) break;
    }
    const auto leaves = [&](std::int32_t y) {
        const Real beyond = lightBeyond(y);
        return beyond == 0 || UpperBoundAt(n, y, se, q, c) * beyond <= half;
    };
    light = farthest(light, heavy - inwards, leaves);
}

template <class Real>
Real ExactMixture<Real>::Upper(std::int32_t N, std::int32_t d, std::int32_t n, const Real& se, const Real& q,
                               std::int32_t c)
{
    if (c <= 0) return Real(1);
    if (c > n) return Real(0);
    infected_.Hypergeometric(N, d, n);
    Band(n, se, q, c);
    const std::int32_t ylo = bandLo_, yhi = bandHi_;
    start_.Binomial(yhi, se);  // about the widest row
    slots_ = RowSlots(start_.hi() - start_.lo() + 1);
    start_.Binomial(ylo, se);
    walk_.lo = start_.lo();
    walk_.terms.clear();
    for (std::int32_t j = start_.lo(); j <= start_.hi(); ++j) walk_.terms.push_back(start_.Term(j));
    jlo_ = jhi_ = walk_.lo;
    // The t that the inner sums read: c - j over every row's j; the first free
    // row (y = yhi) also covers the t that the draws after it read.
    std::int32_t base = 0;
    const auto prepare = [&] {
        base = c - jhi_ - (yhi - ylo);
        const std::int32_t top = c - jlo_;
        start_.Binomial(n - yhi, q);
        freeUpper_.resize(static_cast<std::size_t>(top - base + 1));
        for (std::int32_t t = base; t <= top; ++t) freeUpper_[static_cast<std::size_t>(t - base)] = start_.Upper(t);
    };
    Real total = 0;
    const auto visit = [&](std::int32_t i, std::size_t row) {
        const std::int32_t y = ylo + i;
        if (y < yhi) {  // one free animal more: m = n - y
            const std::size_t lowest = static_cast<std::size_t>(yhi - y);
            for (std::size_t k = freeUpper_.size() - 1; k >= lowest; --k)
                freeUpper_[k] = base + static_cast<std::int32_t>(k) <= 0
                                    ? Real(1)
                                    : q * freeUpper_[k - 1] + (1 - q) * freeUpper_[k];
        }
        total += infected_.Term(y) * InnerSum(row, c, base);
    };
    Backwards(0, 0, yhi - ylo + 1, se, prepare, visit);
    return std::min(total, Real(1));
}

}  // namespace pravex
