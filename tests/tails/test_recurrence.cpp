// The recurrence tails against exact rationals (small and middle sizes), a
// 100-digit recurrence (middle and large binomials, tails far below the
// double range) and Boost.Math (large sizes): every value within the bound it
// states, and that bound small enough for 1e-14 relative.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "tails/recurrence.h"

namespace pravex {
namespace {

using Rational = boost::multiprecision::cpp_rational;
using Big = boost::multiprecision::number<boost::multiprecision::cpp_bin_float<100>>;
using BigInt = boost::multiprecision::cpp_int;

constexpr double kWanted = 1e-14;  // what machine-readable output promises

Big ToBig(const ScaledReal& v) { return ldexp(Big(v.m), static_cast<int>(v.e)); }

Rational ExactDouble(double p)
{
    int e = 0;
    const double f = std::frexp(p, &e);  // p = f 2^e, f 53 bits
    const BigInt whole(static_cast<long long>(std::ldexp(f, 53)));
    const int shift = e - 53;
    return shift >= 0 ? Rational(whole << shift) : Rational(whole, BigInt(1) << -shift);
}

BigInt Choose(int a, int b)
{
    if (b < 0 || b > a) return 0;
    BigInt r = 1;
    for (int i = 1; i <= b; ++i) r = r * (a - b + i) / i;
    return r;
}

// The exact terms of the distribution, k = 0 .. n.
std::vector<Big> ExactBinomialTerms(int n, double p)
{
    const Rational P = ExactDouble(p), Q = 1 - P;
    std::vector<Big> terms;
    Rational pk = 1;
    for (int k = 0; k <= n; ++k, pk *= P) {
        Rational qnk = 1;
        for (int i = 0; i < n - k; ++i) qnk *= Q;
        terms.push_back(Big(Rational(Choose(n, k)) * pk * qnk));
    }
    return terms;
}

std::vector<Big> ExactHypergeometricTerms(int N, int n, int D)
{
    std::vector<Big> terms;
    const BigInt all = Choose(N, n);
    for (int x = 0; x <= n; ++x) terms.push_back(Big(Rational(Choose(D, x) * Choose(N - D, n - x), all)));
    return terms;
}

// The binomial terms by the recurrence in 100 digits from the exact
// (1 - p)^n: far more accurate than the bounds under test.
std::vector<Big> BigBinomialTerms(int n, double p)
{
    const Big P(p), Q = 1 - P;
    std::vector<Big> terms{pow(Q, n)};
    for (int k = 0; k < n; ++k) terms.push_back(terms.back() * (n - k) * P / ((k + 1) * Q));
    return terms;
}

struct Checked {
    int values = 0;
    double worstBound = 0;
};

// Every cut-point 1 .. n + 2 of the recurrence against the terms: both
// tails within their stated bounds.
void ExpectTailsWithinBounds(TailRecurrence tails, const std::vector<Big>& terms, const std::string& label,
                             Checked& checked)
{
    const int last = static_cast<int>(terms.size()) + 1;
    // Both tails summed as such: a difference from the total would keep only
    // some digits of a small upper tail.
    std::vector<Big> above(terms.size() + 1, Big(0));
    for (std::size_t k = terms.size(); k-- > 0;) above[k] = above[k + 1] + terms[k];
    Big below = 0;
    for (int cut = 1; cut <= last; ++cut) {
        if (cut - 1 < static_cast<int>(terms.size())) below += terms[static_cast<std::size_t>(cut - 1)];
        const Big exactLower = below;
        const Big exactUpper = above[static_cast<std::size_t>(std::min<int>(cut, static_cast<int>(terms.size())))];
        const CountedReal lower = tails.Lower(cut);
        const CountedReal upper = tails.Upper(cut);
        for (auto [computed, exact, name] : {std::tuple{lower, exactLower, "lower"}, std::tuple{upper, exactUpper, "upper"}}) {
            const Big error = abs(ToBig(computed.value) - exact);
            ASSERT_LE(error, (Big(computed.Bound()) + Big(1e-80)) * exact) << label << " cut " << cut << " " << name << " value "
                                                           << ToBig(computed.value).str(20) << " exact " << exact.str(20);
            checked.worstBound = std::max(checked.worstBound, computed.Bound());
            ++checked.values;
        }
    }
}

TEST(BinomialTails, WithinTheirBoundsOfExactRationals)
{
    // Small sizes exactly; p as the report forms them, tiny and near 1.
    Checked checked;
    for (int n : {0, 1, 2, 7, 30, 120}) {
        for (double p : {0.05, 0.135, 0.475, 0.5, 0.9, 1e-5, 0.999999, 0.3}) {
            ExpectTailsWithinBounds(TailRecurrence::Binomial(n, p, BinomialStarts(p, {n})[0]),
                                    ExactBinomialTerms(n, p), "n " + std::to_string(n) + " p " + std::to_string(p), checked);
        }
    }
    EXPECT_LT(checked.worstBound, kWanted);
    EXPECT_GT(checked.values, 2700);
}

TEST(BinomialTails, WithinTheirBoundsAtMiddleAndLargeSizesIncludingTailsFarBelowTheDoubleRange)
{
    // (1 - 0.475)^10000 is about 1e-2798, 0.9^9000 about 1e-412: the lower
    // tails of the first cut-points and the upper tails of the last lie far
    // below the double range.
    Checked checked;
    struct Case {
        int n;
        double p;
    };
    for (Case c : {Case{1000, 0.135}, Case{2500, 0.05}, Case{9000, 0.9}, Case{10000, 0.475}, Case{10000, 1e-4}}) {
        ExpectTailsWithinBounds(TailRecurrence::Binomial(c.n, c.p, BinomialStarts(c.p, {c.n})[0]),
                                BigBinomialTerms(c.n, c.p), "n " + std::to_string(c.n), checked);
    }
    EXPECT_LT(checked.worstBound, kWanted);
}

TEST(BinomialTails, AgreeWithBoostMathAtLargeSizes)
{
    // Boost.Math's incomplete beta is good to some tens of doubles' units;
    // the recurrence's own bound is added to that.
    constexpr double kBoostTolerance = 1e-13;
    for (auto [n, p] : {std::pair{10000, 0.135}, {10000, 0.05}, {7000, 0.39}}) {
        const boost::math::binomial_distribution<double> distribution(n, p);
        TailRecurrence tails = TailRecurrence::Binomial(n, p, BinomialStarts(p, {n})[0]);
        for (int cut = 1; cut <= n; cut += 37) {
            const double lower = static_cast<double>(tails.Lower(cut).value.ToLongDouble());
            const double expected = boost::math::cdf(distribution, cut - 1);
            if (expected < 1e-300) continue;
            EXPECT_NEAR(lower, expected, expected * (kBoostTolerance + tails.Lower(cut).Bound())) << n << " " << cut;
            const double upper = static_cast<double>(tails.Upper(cut).value.ToLongDouble());
            const double expectedUpper = boost::math::cdf(boost::math::complement(distribution, cut - 1));
            if (expectedUpper > 1e-300) {
                EXPECT_NEAR(upper, expectedUpper, expectedUpper * (kBoostTolerance + tails.Upper(cut).Bound()));
            }
        }
    }
}

TEST(HypergeometricTails, WithinTheirBoundsOfExactRationals)
{
    Checked checked;
    struct Case {
        int N, n, D;
    };
    // All positive, none, samples of the whole herd, samples beyond the
    // negatives (the first term at x = n - (N - D)), and middle herds.
    const Case cases[] = {{1, 1, 0},      {1, 1, 1},       {10, 5, 2},       {10, 10, 4},      {90, 10, 5},
                          {90, 60, 85},   {100, 100, 100}, {100, 40, 0},     {500, 300, 250},  {2000, 1000, 100},
                          {2000, 1900, 1500}, {3000, 40, 2900}};
    for (const Case& c : cases) {
        ExpectTailsWithinBounds(TailRecurrence::Hypergeometric(c.N, c.n, c.D, HypergeometricStarts(c.N, c.D, {c.n})[0]),
                                ExactHypergeometricTerms(c.N, c.n, c.D),
                                "N " + std::to_string(c.N) + " n " + std::to_string(c.n) + " D " + std::to_string(c.D),
                                checked);
    }
    EXPECT_LT(checked.worstBound, kWanted);
    EXPECT_GT(checked.values, 6900);
}

TEST(HypergeometricTails, AgreeWithBoostMathAtLargeHerds)
{
    constexpr double kBoostTolerance = 1e-13;
    for (auto [N, n, D] : {std::array{10000, 5000, 1350}, {10000, 9000, 3900}, {10000, 300, 500}}) {
        const boost::math::hypergeometric_distribution<double> distribution(static_cast<unsigned>(D), static_cast<unsigned>(n),
                                                                            static_cast<unsigned>(N));
        TailRecurrence tails = TailRecurrence::Hypergeometric(N, n, D, HypergeometricStarts(N, D, {n})[0]);
        for (int cut = tails.FirstTerm() + 1; cut <= tails.LastTerm(); cut += 13) {
            const double lower = static_cast<double>(tails.Lower(cut).value.ToLongDouble());
            const double expected = boost::math::cdf(distribution, static_cast<unsigned>(cut - 1));
            if (expected < 1e-300 || expected > 0.999) continue;
            EXPECT_NEAR(lower, expected, expected * (kBoostTolerance + tails.Lower(cut).Bound())) << N << " " << n << " " << cut;
        }
    }
}

TEST(ScaledReal, ValuesBeyondTheX87RangeKeepTheirExponent)
{
    EXPECT_EQ(ScaledReal::Normalized(0.75L, 10).m, 1.5L);
    EXPECT_EQ(ScaledReal::Normalized(0.75L, 10).e, 9);
    EXPECT_EQ((ScaledReal{1.5L, -3}.ToLongDouble()), 0.1875L);
    EXPECT_EQ((ScaledReal{1.0L, -16382}.ToLongDouble()), std::ldexp(1.0L, -16382));
    EXPECT_EQ((ScaledReal{1.0L, -16400}.ToLongDouble()), std::ldexp(1.0L, -16400));  // subnormal
    EXPECT_EQ((ScaledReal{1.0L, -40000}.ToLongDouble()), 0.0L);
    EXPECT_TRUE(std::isinf((ScaledReal{1.0L, 20000}.ToLongDouble())));
    // 0.5^10000 from the starts: exactly 2^-10000.
    // 0.5^n at several sizes, in their order: exactly 2^-n.
    const auto starts = BinomialStarts(0.5, {0, 3, 10000});
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].value.ToLongDouble(), 1.0L);
    EXPECT_EQ(starts[1].value.ToLongDouble(), 0.125L);
    EXPECT_EQ(starts[2].value.ToLongDouble(), std::ldexp(1.0L, -10000));
}

}  // namespace
}  // namespace pravex
