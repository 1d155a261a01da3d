// The sum of independent Bernoulli(p_i), herd by herd.
//
// The distribution of the sum is built one herd at a time,
//   P_new(j) = (1 - p) P(j) + p P(j - 1),
// sums of non-negative terms: each step adds at most 3 roundings to a term
// (two products and one sum), and p and 1 - p at most 3 more (the register's
// P HSe + (1 - P)(1 - HSp) and its complement: two products and a sum; 1 - p
// formed here one), so after H herds every term is within 6 H u relative of
// the exact one for the herds' figures (u the unit roundoff of Real: 2^-64
// in long double). After each herd the edge terms at most kDrop (absolute;
// the terms sum to 1) are left out, at most two a herd, so at most 2 H kDrop
// is left out in all. Upper tails are summed from the top down and lower
// tails from the bottom up (w terms, w more roundings), so
//   |tail - exact| <= (6 H + w + 1) u tail + 2 H kDrop,
// proven; for a register of 10^4 herds in long double below 4e-15 relative
// plus 2e-36 absolute (within 1e-14 of any tail above 1e-21), for 10^6 herds
// below 4e-13 plus 2e-34. Measured: the tests' registers within 1e-16
// relative of their 50-digit sums.
#pragma once

#include <cstdint>
#include <limits>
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
        if (terms_.size() > 1 && terms_.back() <= Drop()) terms_.pop_back();
        if (terms_.size() > 1 && terms_.front() <= Drop()) {
            terms_.erase(terms_.begin());
            ++lo_;
        }
    }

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
};

}  // namespace pravex::survey
