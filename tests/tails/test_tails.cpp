// The accurate rows and tails against values formed independently: 50-digit
// binary floats and exact integer coefficients at small and middle sizes,
// Boost.Math's distributions at large ones.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>

#include <cmath>
#include <vector>

#include "support/testsupport.h"
#include "tails/reactors.h"
#include "tails/tails.h"

namespace {

using namespace pravex;
using Float50 = boost::multiprecision::cpp_bin_float_50;

// The bound each row states for the widths used here is below 5e-15; the
// design finder needs 1e-12.
constexpr long double kAbsolute = 1e-14L;

// C(n, k) by its factors, each step rounded to 50 digits.
Float50 Choose(int n, int k)
{
    if (k < 0 || k > n) return 0;
    Float50 c = 1;
    for (int i = 0; i < k; ++i) c = c * (n - i) / (i + 1);
    return c;
}

// C(n, k) p^k (1 - p)^(n - k) from the double p, exactly in 50 digits.
Float50 BinomialPmf50(int n, int k, double p)
{
    const Float50 fp(p);
    return Choose(n, k) * pow(fp, k) * pow(1 - fp, n - k);
}

Float50 HypergeometricPmf50(int N, int D, int n, int k)
{
    return Choose(D, k) * Choose(N - D, n - k) / Choose(N, n);
}

long double Near(const Float50& x) { return static_cast<long double>(x); }

// |got - expected| <= tolerance, in long double (EXPECT_NEAR works in double).
::testing::AssertionResult Within(long double got, long double expected, long double tolerance)
{
    if (std::fabs(got - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << static_cast<double>(got) << ", expected "
                                         << static_cast<double>(expected) << ", off by "
                                         << static_cast<double>(std::fabs(got - expected));
}

// Every term, lower and upper tail of a row against exact pmfs.
template <class Pmf>
void ExpectRow(const PmfRow<long double>& row, int n, Pmf pmf)
{
    std::vector<Float50> p(static_cast<std::size_t>(n) + 1);
    for (int k = 0; k <= n; ++k) p[static_cast<std::size_t>(k)] = pmf(k);
    Float50 below = 0;
    for (int k = 0; k <= n; ++k) {
        const Float50 lower = below + p[static_cast<std::size_t>(k)];
        const Float50 upper = 1 - below;
        EXPECT_TRUE(Within(row.Term(k), Near(p[static_cast<std::size_t>(k)]), kAbsolute)) << "k " << k;
        EXPECT_TRUE(Within(row.Lower(k), Near(lower), kAbsolute)) << "k " << k;
        EXPECT_TRUE(Within(row.Upper(k), Near(upper), kAbsolute)) << "k " << k;
        // A small upper tail is accurate relative to itself, apart from the
        // mass the row leaves out beyond its window.
        if (upper < 1e-3) {
            EXPECT_TRUE(Within(row.Upper(k), Near(upper), 1e-14L * Near(upper) + 4 * TailCutoff<long double>()))
                << "k " << k;
        }
        below = lower;
    }
}

TEST(BinomialRow, EveryTermAndTailOfSmallAndMiddleRowsAgainstExact)
{
    struct Case {
        int n;
        double p;
    };
    for (const Case c : {Case{1, 0.5}, Case{7, 0.01}, Case{40, 0.3}, Case{150, 0.0189}, Case{400, 0.97},
                         Case{1000, 0.02}, Case{2000, 1e-7}}) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " p " << c.p);
        PmfRow<long double> row;
        row.Binomial(c.n, c.p);
        ExpectRow(row, c.n, [&](int k) { return BinomialPmf50(c.n, k, c.p); });
    }
}

TEST(HypergeometricRow, EveryTermAndTailAgainstExactCoefficients)
{
    struct Case {
        int N, D, n;
    };
    for (const Case c : {Case{10, 5, 10}, Case{10, 0, 5}, Case{90, 5, 10}, Case{120, 6, 105}, Case{300, 150, 77},
                         Case{2000, 40, 954}, Case{2000, 1999, 1000}}) {
        SCOPED_TRACE(::testing::Message() << "N " << c.N << " D " << c.D << " n " << c.n);
        PmfRow<long double> row;
        row.Hypergeometric(c.N, c.D, c.n);
        ExpectRow(row, c.n, [&](int k) { return HypergeometricPmf50(c.N, c.D, c.n, k); });
    }
}

// Beyond exact coefficients: Boost.Math, whose cdf and complement keep small
// tails relative to themselves.
TEST(Rows, LargeBinomialAgainstBoostMath)
{
    PmfRow<long double> row;
    for (const int n : {20'000, 99'999, 100'000}) {
        const long double p = 0.0189L;
        row.Binomial(n, p);
        const boost::math::binomial_distribution<long double> b(n, p);
        for (int k = row.lo() - 5; k <= row.hi() + 5; k += 7) {
            EXPECT_TRUE(Within(row.Lower(k), cdf(b, k), kAbsolute)) << "n " << n << " k " << k;
            const long double upper = k <= 0 ? 1.0L : cdf(complement(b, k - 1));
            EXPECT_TRUE(Within(row.Upper(k), upper, kAbsolute)) << "n " << n << " k " << k;
        }
    }
}

// A herd of a million: Boost.Math's hypergeometric cdf is off by some 1e-14
// there, so the reference is the pmf from 50-digit log-gamma, summed.
TEST(Rows, HerdOfAMillionAgainstFiftyDigitLogGamma)
{
    const int N = 1'000'000, D = 10'000, n = 100'000;
    auto logChoose = [](int a, int b) {
        using boost::math::lgamma;
        return lgamma(Float50(a + 1)) - lgamma(Float50(b + 1)) - lgamma(Float50(a - b + 1));
    };
    PmfRow<long double> row;
    row.Hypergeometric(N, D, n);
    Float50 lower = 0;  // the terms below lo() - 40 add less than 1e-40
    for (int k = row.lo() - 40; k <= row.hi() + 40; ++k) {
        const Float50 term = exp(logChoose(D, k) + logChoose(N - D, n - k) - logChoose(N, n));
        EXPECT_TRUE(Within(row.Upper(k), Near(1 - lower), kAbsolute)) << "k " << k;
        lower += term;
        EXPECT_TRUE(Within(row.Lower(k), Near(lower), kAbsolute)) << "k " << k;
    }
}

// 0.99^100000 = 10^-436.5 lies far below the double's range: no underflow to
// a wrong value, no overflow of coefficients, and the probabilities that are
// 0 or 1 by the support are exactly that.
TEST(Rows, ExtremesAndTheSupportEdges)
{
    PmfRow<long double> row;
    row.Binomial(100'000, 0.01);
    EXPECT_EQ(row.Upper(0), 1.0L);
    EXPECT_TRUE(Within(row.Lower(0), 0.0L, 1e-300L));
    EXPECT_TRUE(Within(row.Upper(1), 1.0L, 1e-18L));
    EXPECT_EQ(row.Lower(100'000), 1.0L);
    EXPECT_EQ(row.Upper(100'001), 0.0L);
    EXPECT_EQ(row.Lower(-1), 0.0L);

    row.Binomial(50, 0.0);  // a perfect specificity: no false positive
    EXPECT_EQ(row.Lower(0), 1.0L);
    EXPECT_EQ(row.Upper(1), 0.0L);
    row.Binomial(50, 1.0);
    EXPECT_EQ(row.Upper(50), 1.0L);
    EXPECT_EQ(row.Lower(49), 0.0L);

    row.Hypergeometric(100, 100, 30);  // every animal marked
    EXPECT_EQ(row.Upper(30), 1.0L);
    EXPECT_EQ(row.Lower(29), 0.0L);
    row.Hypergeometric(100, 95, 30);  // at least 25 marked in any sample
    EXPECT_EQ(row.Upper(25), 1.0L);
    EXPECT_EQ(row.Lower(24), 0.0L);
    EXPECT_EQ(row.Lower(30), 1.0L);
}

// P(Bin(Y, se) + Bin(n - Y, q) >= c), Y ~ Hyp(N, d, n), term by term in 50
// digits from the doubles se and q.
Float50 ExactUpper50(int N, int d, int n, double se, double q, int c)
{
    Float50 total = 0;
    for (int y = std::max(0, n - (N - d)); y <= std::min(n, d); ++y) {
        Float50 inner = 0;
        for (int j = 0; j <= y; ++j) {
            Float50 free = 0;
            for (int t = std::max(0, c - j); t <= n - y; ++t) free += BinomialPmf50(n - y, t, q);
            inner += BinomialPmf50(y, j, se) * free;
        }
        total += HypergeometricPmf50(N, d, n, y) * inner;
    }
    return total;
}

TEST(ExactMixture, EveryCutPointOfSmallHerdsAgainstFiftyDigits)
{
    struct Case {
        int N, d, n;
        double se, q;
    };
    ExactMixture<long double> mixture;
    for (const Case c : {Case{1, 1, 1, 0.9, 0.01}, Case{12, 1, 7, 0.85, 0.02}, Case{25, 3, 25, 0.9, 0.01},
                         Case{40, 20, 17, 0.6, 0.3}, Case{60, 3, 44, 1.0, 0.0}}) {
        for (int cut = 0; cut <= c.n + 1; ++cut) {
            const long double got = mixture.Upper(c.N, c.d, c.n, c.se, c.q, cut);
            EXPECT_TRUE(Within(got, Near(ExactUpper50(c.N, c.d, c.n, c.se, c.q, cut)), kAbsolute))
                << "N " << c.N << " d " << c.d << " n " << c.n << " c " << cut;
        }
    }
}

// Rows kept in a few slots are drawn again from their marks, in levels: the
// same bits as all rows kept at once, however many levels it takes (here up
// to some twelve), and on the small herds still the 50-digit values.
TEST(ExactMixture, RowsDrawnAgainFromMarksGiveTheSameBits)
{
    struct Case {
        int N, d, n, c;
        long double se, q, cutoff;
    };
    const Case cases[] = {
        {40, 20, 17, 9, 0.6L, 0.3L, TailCutoff<long double>()},
        {2000, 400, 954, 200, 0.9L, 0.01L, TailCutoff<long double>()},
        {100'000, 30'000, 20'000, 11'000, 0.6L, 0.5L, 1e-60L},
        {1'000'000, 500'000, 20'000, 9500, 0.3L, 0.6L, 1e-200L},
    };
    constexpr std::size_t kRowBytesTried[] = {1, 3 * sizeof(long double), 100 * sizeof(long double)};
    for (const Case& c : cases) {
        ExactMixture<long double> all, few;
        all.SetCutoff(c.cutoff);
        few.SetCutoff(c.cutoff);
        all.SetRowBytes(std::size_t{1} << 40);
        const long double expected = all.Upper(c.N, c.d, c.n, c.se, c.q, c.c);
        EXPECT_GT(expected, 0) << "N " << c.N;
        for (const std::size_t bytes : kRowBytesTried) {
            few.SetRowBytes(bytes);
            EXPECT_EQ(testsupport::Bits(few.Upper(c.N, c.d, c.n, c.se, c.q, c.c)), testsupport::Bits(expected)) << "N " << c.N << " bytes " << bytes;
        }
    }
    ExactMixture<long double> few;
    few.SetRowBytes(1);
    for (int cut = 0; cut <= 18; ++cut)
        EXPECT_TRUE(Within(few.Upper(40, 20, 17, 0.6, 0.3, cut), Near(ExactUpper50(40, 20, 17, 0.6, 0.3, cut)), kAbsolute))
            << "c " << cut;
}

// The band of infected counts leaves out at most its drop: far tails (down
// to 1e-170) summed over the band against 50 digits and against the whole
// window, with Se above and below q (the two sides the band trims), each
// within the drop and the cutoff's mass plus 1e-13 of itself. A band made
// too narrow on purpose (a drop of a tenth of the value) fails the same
// check, and the far tails do trim the window (so the check is not empty).
struct BandCase {
    int N, d, n, c;
    long double se, q;
};

::testing::AssertionResult WithinBand(long double got, long double expected, int n, long double cutoff)
{
    return Within(got, expected, (5 + 2.0L * n) * cutoff + 1e-13L * expected);
}

TEST(ExactMixture, BandAgainstFiftyDigitsAndTheWholeWindow)
{
    constexpr long double kCutoff = 1e-140L;
    const BandCase small[] = {
        {200, 20, 60, 60, 0.5L, 0.01L},  {200, 100, 60, 58, 0.9L, 0.05L}, {200, 150, 60, 60, 0.02L, 0.9L},
        {120, 90, 50, 49, 0.3L, 0.6L},   {150, 75, 40, 40, 0.5L, 0.5L},   {90, 10, 45, 30, 0.95L, 0.2L},
    };
    ExactMixture<long double> banded, whole;
    banded.SetCutoff(kCutoff);
    whole.SetCutoff(kCutoff);
    banded.SetBandDrop(kCutoff);
    for (const BandCase& c : small) {
        const long double expected = Near(ExactUpper50(c.N, c.d, c.n, static_cast<double>(c.se), static_cast<double>(c.q), c.c));
        ASSERT_GT(expected, 0);
        EXPECT_TRUE(WithinBand(banded.Upper(c.N, c.d, c.n, c.se, c.q, c.c), expected, c.n, kCutoff))
            << "N " << c.N << " d " << c.d << " n " << c.n << " c " << c.c;
    }
    const BandCase middle[] = {
        {20'000, 10'000, 2'000, 1'500, 0.9L, 0.1L},    {20'000, 6'000, 2'000, 1'400, 0.6L, 0.5L},
        {100'000, 60'000, 10'000, 5'000, 0.4L, 0.5L},  {100'000, 30'000, 10'000, 6'000, 0.6L, 0.5L},
        {1'000'000, 583'523, 20'000, 10'800, 0.4L, 0.5L},
    };
    bool trimmed = false;
    for (const BandCase& c : middle) {
        const long double expected = whole.Upper(c.N, c.d, c.n, c.se, c.q, c.c);
        ASSERT_GT(expected, 1e-300L) << "N " << c.N;
        EXPECT_TRUE(WithinBand(banded.Upper(c.N, c.d, c.n, c.se, c.q, c.c), expected, c.n, kCutoff)) << "N " << c.N;
        trimmed = trimmed || banded.BandHi() - banded.BandLo() < whole.BandHi() - whole.BandLo();
    }
    EXPECT_TRUE(trimmed);

    ExactMixture<long double> narrow;
    narrow.SetCutoff(kCutoff);
    for (const BandCase& c : {small[0], small[2]}) {
        const long double expected = whole.Upper(c.N, c.d, c.n, c.se, c.q, c.c);
        narrow.SetBandDrop(expected / 10);
        EXPECT_FALSE(WithinBand(narrow.Upper(c.N, c.d, c.n, c.se, c.q, c.c), expected, c.n, kCutoff)) << "N " << c.N;
    }
}

// Middle herds against Boost.Math's pdfs and complements, mixed the same way.
TEST(ExactMixture, MiddleAndLargeHerdsAgainstBoostMath)
{
    struct Case {
        unsigned N, d, n;
        int c;
    };
    ExactMixture<long double> mixture;
    for (const Case c : {Case{2000, 40, 954, 27}, Case{10'000, 100, 1822, 26}, Case{1'000'000, 10'000, 1904, 27},
                         Case{1'000'000, 10'000, 100'000, 1890}}) {
        const long double se = 0.9L, q = 0.01L;
        const boost::math::hypergeometric_distribution<long double> h(c.d, c.n, c.N);
        long double expected = 0;
        for (unsigned y = 0; y <= c.d && y <= c.n; ++y) {
            const long double hy = pdf(h, y);
            if (hy < 1e-30L) continue;
            const boost::math::binomial_distribution<long double> infected(y, se), free(c.n - y, q);
            for (unsigned j = 0; j <= y; ++j) {
                const int t = c.c - static_cast<int>(j);
                expected += hy * pdf(infected, j) * (t <= 0 ? 1.0L : cdf(complement(free, t - 1)));
            }
        }
        EXPECT_TRUE(Within(mixture.Upper(static_cast<std::int32_t>(c.N), static_cast<std::int32_t>(c.d),
                                  static_cast<std::int32_t>(c.n), se, q, c.c),
                    expected, 1e-13L))
            << "N " << c.N;
    }
}

// The sum over the herd's reactors is the same law as the mixture over the
// infected in the sample: every cut-point of small herds against 50 digits
// (where the walk in R meets both edges of the weights), and the hard cases
// of large herds (specificity 0.5, one infected animal, a tail of 7e-15)
// against Boost.Math mixed over the infected.
TEST(ReactorMixture, EveryCutPointOfSmallHerdsAgainstFiftyDigits)
{
    struct Case {
        int N, d, n;
        double se, q;
    };
    for (const Case c : {Case{1, 1, 1, 0.9, 0.01}, Case{12, 1, 7, 0.85, 0.02}, Case{25, 3, 25, 0.9, 0.01},
                         Case{40, 20, 17, 0.6, 0.3}, Case{60, 3, 44, 1.0, 0.0}, Case{50, 50, 20, 0.5, 0.5},
                         Case{80, 1, 60, 0.5, 0.5}, Case{70, 10, 35, 0.0, 1.0}}) {
        const ReactorMixture<long double> mixture(c.N, c.d, c.se, c.q);
        for (int cut = 0; cut <= c.n + 1; ++cut) {
            const long double got = mixture.Upper(c.n, cut);
            EXPECT_TRUE(Within(got, Near(ExactUpper50(c.N, c.d, c.n, c.se, c.q, cut)), kAbsolute))
                << "N " << c.N << " d " << c.d << " n " << c.n << " c " << cut;
        }
    }
}

TEST(ReactorMixture, LargeHerdsAgainstBoostMath)
{
    struct Case {
        unsigned N, d, n;
        int c;
        long double se, q;
    };
    for (const Case c : {Case{1'000'000, 10'000, 100'000, 1890, 0.9L, 0.01L},
                         Case{1'000'000, 1, 20'000, 10'117, 0.5L, 0.5L},
                         Case{1'000'000, 1000, 8000, 4074, 0.9L, 0.5L},
                         Case{20'000, 4'000, 3000, 1700, 0.9L, 0.5L},
                         Case{100'000, 100, 5000, 120, 0.9L, 0.01L}}) {
        const boost::math::hypergeometric_distribution<long double> h(c.d, c.n, c.N);
        long double expected = 0;
        for (unsigned y = 0; y <= c.d && y <= c.n; ++y) {
            const long double hy = pdf(h, y);
            if (hy < 1e-30L) continue;
            const boost::math::binomial_distribution<long double> infected(y, c.se), free(c.n - y, c.q);
            for (unsigned j = 0; j <= y; ++j) {
                const int t = c.c - static_cast<int>(j);
                expected += hy * pdf(infected, j) * (t <= 0 ? 1.0L : cdf(complement(free, t - 1)));
            }
        }
        const ReactorMixture<long double> mixture(static_cast<std::int32_t>(c.N), static_cast<std::int32_t>(c.d),
                                                  c.se, c.q);
        const long double got = mixture.Upper(static_cast<std::int32_t>(c.n), c.c);
        EXPECT_TRUE(Within(got, expected, 1e-13L)) << "N " << c.N << " d " << c.d << " n " << c.n;
        // The mixture over the infected sums the same terms the other way.
        ExactMixture<long double> byInfected;
        EXPECT_TRUE(Within(got,
                           byInfected.Upper(static_cast<std::int32_t>(c.N), static_cast<std::int32_t>(c.d),
                                            static_cast<std::int32_t>(c.n), c.se, c.q, c.c),
                           1e-15L))
            << "N " << c.N;
    }
}

}  // namespace
