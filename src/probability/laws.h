// The binomial and hypergeometric laws as values: what the report's chain,
// its accurate tails and the design finder's rows know of a law without
// summing it (its support, its mode, the ratio of neighbouring terms), each
// written once here, as Boost.Math's distributions are values with free
// functions.
//
// Both laws are log-concave: the ratio r(k) = P(X = k + 1) / P(X = k) never
// increases with k, so the terms rise up to the mode and fall after it.
// Every function below is exact integer arithmetic, or the stated rounded
// steps in the law's Real, in the order given: the callers' bits depend on it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace pravex {

// The k from first to last, none when last < first.
struct TermRange {
    int first = 0;
    int last = -1;
    bool Empty() const { return last < first; }
};

// Bin(n, p): P(X = k) = C(n, k) p^k q^(n - k). q is 1 - p in Real unless
// the caller holds another rounding of it (the chain's stored double).
template <class Real = long double>
struct BinomialLaw {
    BinomialLaw() : n(0), p(0), q(1) {}
    BinomialLaw(std::int32_t trials, const Real& success) : n(trials), p(success), q(1 - success) {}
    BinomialLaw(std::int32_t trials, const Real& success, const Real& failure) : n(trials), p(success), q(failure) {}
    std::int32_t n;
    Real p;
    Real q;
};

// The k the formula gives a term for, whatever p: 0 .. n.
template <class Real>
TermRange FormulaTerms(const BinomialLaw<Real>& law)
{
    return {0, law.n};
}

// Where P(X = k) > 0: the single point 0 for p <= 0, n for p >= 1, else
// 0 .. n (a NaN p counts as inside).
template <class Real>
TermRange Support(const BinomialLaw<Real>& law)
{
    if (law.p >= 1) return {law.n, law.n};
    if (law.p <= 0) return {0, 0};
    return {0, law.n};
}

// floor((n + 1) p), within 0 .. n: the largest term (the first of two equal
// ones at an integer (n + 1) p). One rounded product.
template <class Real>
std::int32_t Mode(const BinomialLaw<Real>& law)
{
    const Real top = Real(law.n + 1) * law.p;
    return std::clamp(static_cast<std::int32_t>(top), std::int32_t{0}, law.n);
}

// p / q and q / p, one rounding each: the factors the ratios share.
template <class Real>
Real Odds(const BinomialLaw<Real>& law)
{
    return law.p / law.q;
}
template <class Real>
Real InverseOdds(const BinomialLaw<Real>& law)
{
    return law.q / law.p;
}

// r(k) = P(k + 1) / P(k) = ((n - k) odds) / (k + 1), odds = Odds(law): two
// roundings.
template <class Real>
Real UpRatio(const BinomialLaw<Real>& law, const Real& odds, std::int32_t k)
{
    return Real(law.n - k) * odds / Real(k + 1);
}

// P(k - 1) / P(k) = (k inverse) / (n - k + 1), inverse = InverseOdds(law):
// two roundings.
template <class Real>
Real DownRatio(const BinomialLaw<Real>& law, const Real& inverse, std::int32_t k)
{
    return Real(k) * inverse / Real(law.n - k + 1);
}

// Whether the terms no longer grow from term k on: (n - k) p <= (k + 1) q,
// with a relative margin of 1e-9, far above the two products' rounding, so a
// true answer holds for the exact ratio too.
inline bool PastTheMode(const BinomialLaw<double>& law, int k)
{
    const long double up = static_cast<long double>(law.n - k) * law.p;
    const long double down = static_cast<long double>(k + 1) * law.q;
    return up <= down * (1.0L - 1e-9L);
}

// Hyp(N, D, n): n drawn without replacement from N holding D marked,
// P(X = k) = C(D, k) C(N - D, n - k) / C(N, n).
struct HypergeometricLaw {
    std::int32_t N = 0;
    std::int32_t D = 0;
    std::int32_t n = 0;
};

// max(0, n - (N - D)) .. min(D, n): outside it a coefficient is 0.
inline TermRange Support(const HypergeometricLaw& law)
{
    return {std::max(0, law.n - (law.N - law.D)), std::min(law.D, law.n)};
}

// floor((n + 1)(D + 1) / (N + 2)) in 64-bit integers, within the support.
inline std::int32_t Mode(const HypergeometricLaw& law)
{
    const TermRange support = Support(law);
    const auto m64 = (static_cast<std::int64_t>(law.n) + 1) * (law.D + 1) / (static_cast<std::int64_t>(law.N) + 2);
    return std::clamp(static_cast<std::int32_t>(m64), support.first, support.last);
}

// A ratio of neighbouring terms as two exact integers (each below 2^63 for
// herds up to 10^9, so exact in long double and in 50 digits).
struct IntegerRatio {
    std::int64_t up = 0;
    std::int64_t down = 1;
};

// r(k) = P(k + 1) / P(k) = ((D - k)(n - k)) / ((k + 1)(N - D - n + k + 1)).
inline IntegerRatio UpRatio(const HypergeometricLaw& law, std::int32_t k)
{
    const std::int64_t rest = static_cast<std::int64_t>(law.N) - law.D - law.n;
    return {static_cast<std::int64_t>(law.D - k) * (law.n - k), (k + 1) * (rest + k + 1)};
}

// P(k - 1) / P(k) = (k (N - D - n + k)) / ((D - k + 1)(n - k + 1)).
inline IntegerRatio DownRatio(const HypergeometricLaw& law, std::int32_t k)
{
    const std::int64_t rest = static_cast<std::int64_t>(law.N) - law.D - law.n;
    return {static_cast<std::int64_t>(k) * (rest + k), static_cast<std::int64_t>(law.D - k + 1) * (law.n - k + 1)};
}

// The ratio's quotient in Real: one rounding.
template <class Real>
Real Quotient(const IntegerRatio& r)
{
    return Real(r.up) / Real(r.down);
}

// Whether the terms no longer grow from term k on: r(k) <= 1, exactly.
inline bool PastTheMode(const HypergeometricLaw& law, int k)
{
    const IntegerRatio r = UpRatio(law, k);
    return r.up <= r.down;
}

}  // namespace pravex
