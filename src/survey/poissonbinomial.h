// The sum of independent Bernoulli(p_i), herd by herd or a binomial factor
// at a time.
//
// Add builds the distribution one herd at a time,
//   P_new(j) = stay P(j) + p P(j - 1),     stay = 1 - p,
// a sum of non-negative terms: each step adds at most 3 roundings to a term
// (two products and one sum), and p and stay at most 3 more each (the
// register's P HSe + (1 - P)(1 - HSp) and its complement: two products and a
// sum; 1 - p formed here one).
//
// Herds of one chance make one binomial factor (Binomial: herd by herd up to
// kChain herds, beyond that squared from the factor of half the herds), and
// factors are joined by convolution (Join: the term at j is the sum of
// a_i b_(j-i) over the L pairs the two hold, L at most the narrower width).
// A joined term's relative error is the two factors' plus L roundings (the
// products one each, the sum L - 1), first order. Roundings() carries that
// count, R, as the terms are formed (a herd added by Add counts 3; its
// chance's 3 are the caller's), so every term is within (R + 3 H) u relative
// of the exact one for the herds' figures (u the unit roundoff of Real: 2^-64
// in long double). Joined in a balanced tree (FactorTree, single herds in
// chains of kChain) R is 3 H herd by herd and below 4 H for the tests'
// registers of up to 10^6 herds, distinct or in groups of 100 and 7500 (the
// factors' widths grow as the square root of their herds once the edges are
// dropped).
//
// After each step the edge terms at most Drop() (absolute; the terms sum to
// at most 1) are left out; Dropped() counts them (at most 2 a herd, about 1
// in practice), and the mass left out in all is at most Dropped() Drop() (a
// term left out of a factor leaves out at most itself of every later sum,
// whose other factor's terms sum to at most 1). Upper tails are summed from
// the top down and lower tails from the bottom up (w terms, w more
// roundings), so
//   |tail - exact| <= (R + 3 H + w + 1) u tail + Dropped() Drop(),
// proven; with R below 4 H, for a register of 10^4 herds in long double
// below 4e-15 relative plus 2e-36 absolute (within 1e-14 of any tail above
// 1e-21), for 10^6 herds below 4e-13 plus 2e-34. Measured: the tests'
// registers within 1e-16 relative of their 50-digit sums.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace pravex::survey {

template <class Real>
class PoissonBinomial {
public:
    static Real Drop() { return Real(1e-40); }

    explicit PoissonBinomial(std::size_t expected = 0) { terms_.reserve(expected); terms_.assign(1, Real(1)); }

    void Add(const Real& p) { Add(p, 1 - p); }
    // The same with stay = 1 - p as the caller formed it: as a sum of its
    // own a small stay keeps the relative precision that 1 - p loses.
    void Add(const Real& p, const Real& stay)
    {
        terms_.push_back(Real(0));
        for (std::size_t j = terms_.size() - 1; j > 0; --j) terms_[j] = stay * terms_[j] + p * terms_[j - 1];
        terms_[0] = stay * terms_[0];
        roundings_ += 3;
        if (terms_.size() > 1 && terms_.back() <= Drop()) {
            terms_.pop_back();
            ++dropped_;
        }
        if (terms_.size() > 1 && terms_.front() <= Drop()) {
            terms_.erase(terms_.begin());
            ++lo_;
            ++dropped_;
        }
    }

    // Bin(count, p) with stay = 1 - p as the caller formed it (count >= 0):
    // herd by herd up to kChain herds (3 roundings a herd), beyond that
    // squared from Bin(count / 2) (and a herd more where count is odd), the
    // work growing with the factor's width rather than its herds.
    static constexpr std::int64_t kChain = 256;
    static PoissonBinomial Binomial(std::int64_t count, const Real& p, const Real& stay)
    {
        PoissonBinomial sum;
        if (count <= kChain) {
            for (std::int64_t i = 0; i < count; ++i) sum.Add(p, stay);
            return sum;
        }
        sum = Binomial(count / 2, p, stay);
        sum.Join(PoissonBinomial(sum));
        if (count % 2 == 1) sum.Add(p, stay);
        return sum;
    }

    // The law of this sum plus an independent `other`.
    void Join(const PoissonBinomial& other)
    {
        const std::size_t a = terms_.size(), b = other.terms_.size();
        std::vector<Real> out(a + b - 1, Real(0));
        for (std::size_t j = 0; j < out.size(); ++j) {
            const std::size_t first = j + 1 > b ? j + 1 - b : 0, last = std::min(j, a - 1);
            Real acc = terms_[first] * other.terms_[j - first];
            for (std::size_t i = first + 1; i <= last; ++i) acc += terms_[i] * other.terms_[j - i];
            out[j] = acc;
        }
        roundings_ += other.roundings_ + static_cast<long double>(std::min(a, b));
        dropped_ += other.dropped_;
        lo_ += other.lo_;
        std::size_t from = 0, to = out.size();
        while (to - from > 1 && out[to - 1] <= Drop()) --to, ++dropped_;
        while (to - from > 1 && out[from] <= Drop()) ++from, ++dropped_;
        terms_.assign(out.begin() + static_cast<std::ptrdiff_t>(from), out.begin() + static_cast<std::ptrdiff_t>(to));
        lo_ += static_cast<std::int32_t>(from);
    }

    // R of the bound above, in units of Real's roundoff.
    long double Roundings() const { return roundings_; }
    // Edge terms left out, each at most Drop().
    std::int64_t Dropped() const { return dropped_; }

    // P(sum >= k) and P(sum <= k - 1) for every k = 0 .. herds + 1 at once.
    void Tails(std::int32_t herds, std::vector<Real>& upper, std::vector<Real>& lower) const
    {
        const auto size = static_cast<std::size_t>(herds) + 2;
        upper.assign(size, Real(0));
        lower.assign(size, Real(0));
        const auto lo = static_cast<std::size_t>(lo_), hi = lo + terms_.size() - 1;
        Real acc = 0;
        for (std::size_t k = hi + 1; k-- > 0;) upper[k] = k >= lo ? (acc += terms_[k - lo]) : acc;
        acc = 0;
        for (std::size_t k = 1; k < size; ++k) {
            if (k - 1 >= lo && k - 1 <= hi) acc += terms_[k - 1 - lo];
            lower[k] = acc;
        }
        upper[0] = 1;
        for (std::size_t k = 0; k <= lo; ++k) upper[k] = 1;
        for (std::size_t k = hi + 1; k < size; ++k) lower[k] = 1;
    }

private:
    std::vector<Real> terms_;  // P(sum = lo_ + index)
    std::int32_t lo_ = 0;
    long double roundings_ = 0;
    std::int64_t dropped_ = 0;
};

// The sum of independent factors given one at a time, joined in a balanced
// tree as they come (a binary counter: two sums of 2^r factors each are
// joined into one of 2^(r+1)), so a factor is joined at most the tree's depth
// times and at most one sum of each size is held; the factors' order is kept.
template <class Real>
class FactorTree {
public:
    // One herd: added herd by herd to a chain of up to kChain herds (3
    // roundings a herd), the chain pushed as one factor, so that single
    // herds cost no more roundings than herd by herd.
    void AddHerd(const Real& p, const Real& stay)
    {
        chain_.Add(p, stay);
        if (++chained_ == PoissonBinomial<Real>::kChain) Flush();
    }

    void Push(PoissonBinomial<Real> factor)
    {
        Flush();
        Join(std::move(factor));
    }

    // The sum of every factor pushed (no factor: the sum 0).
    PoissonBinomial<Real> Sum() &&
    {
        Flush();
        if (held_.empty()) return PoissonBinomial<Real>();
        PoissonBinomial<Real> sum = std::move(held_.back().first);
        for (std::size_t i = held_.size() - 1; i-- > 0;) {
            held_[i].first.Join(sum);
            sum = std::move(held_[i].first);
        }
        return sum;
    }

private:
    void Flush()
    {
        if (chained_ == 0) return;
        Join(std::move(chain_));
        chain_ = PoissonBinomial<Real>();
        chained_ = 0;
    }

    void Join(PoissonBinomial<Real> factor)
    {
        int rank = 0;
        while (!held_.empty() && held_.back().second == rank) {
            PoissonBinomial<Real> earlier = std::move(held_.back().first);
            held_.pop_back();
            earlier.Join(factor);
            factor = std::move(earlier);
            ++rank;
        }
        held_.emplace_back(std::move(factor), rank);
    }

    std::vector<std::pair<PoissonBinomial<Real>, int>> held_;
    PoissonBinomial<Real> chain_;
    std::int64_t chained_ = 0;
};

}  // namespace pravex::survey
