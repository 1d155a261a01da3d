// Probability functions and the Wide arithmetic under them.
//
// Three kinds of reference: figures worked out by hand or printed to six
// places; an independent plain x87 computation (long double steps, every
// stored value forced through a volatile double) where the arithmetic stays in
// the normal double range and the results must agree bit for bit; and
// Boost.Math's binomial and hypergeometric distributions where a plain double
// computation would underflow or overflow.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/hypergeometric.hpp>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "probability/extended.h"
#include "numberfields/decimals.h"
#include "probability/infectedcount.h"
#include "probability/probability.h"
#include "scenario/scenario.h"
#include "support/testsupport.h"

namespace pravex {
namespace {

using testsupport::Bits;

// Units in the last place between two doubles of the same sign.
std::int64_t UlpDistance(double a, double b)
{
    const auto ia = static_cast<std::int64_t>(Bits(a));
    const auto ib = static_cast<std::int64_t>(Bits(b));
    return ia > ib ? ia - ib : ib - ia;
}

constexpr double kUnitRoundoff = 0x1p-53;  // relative error of one store

// ---------------------------------------------------------------------------
// The old computation: plain x87 steps, stored values rounded to doubles with
// their exponent range. `normal` turns false when a stored value leaves the
// normal double range, where the two computations are meant to part.

struct PlainX87 {
    bool normal = true;

    double Store(long double v)
    {
        volatile double d = static_cast<double>(v);
        const double r = d;
        if (r != 0 && !(std::fabs(r) >= DBL_MIN && std::fabs(r) <= DBL_MAX)) normal = false;
        return r;
    }

    double IntPower(double x, std::int16_t m)
    {
        double r = 1;
        for (std::int16_t i = 1; i <= m; ++i) r = Store(static_cast<long double>(r) * x);
        return r;
    }

    double BinomialTerm(std::int16_t n, std::int16_t k, double p)
    {
        const double t = IntPower(p, k);
        const double q = Store(1.0L - p);
        const double u = IntPower(q, static_cast<std::int16_t>(n - k));
        double r = Store(static_cast<long double>(t) * u);
        for (std::int16_t i = 0; i <= k - 1; ++i) {
            const long double divided = static_cast<long double>(r) / static_cast<std::int16_t>(k - i);
            r = Store(divided * static_cast<std::int16_t>(n - i));
        }
        return r;
    }

    double BinomialCumulative(std::int16_t n, std::int16_t count, double p)
    {
        double r = 0;
        for (std::int16_t k = 0; k <= count; ++k) r = Store(static_cast<long double>(BinomialTerm(n, k, p)) + r);
        return r > 1 ? 1.0 : r;
    }

    double HypergeometricTerm(std::int16_t N, std::int16_t n, std::int16_t D, std::int16_t x)
    {
        if (x > D || n - x > N - D || n - x < 0) return 0;
        std::int16_t a1 = D, b1 = x, a2 = static_cast<std::int16_t>(N - D), b2 = static_cast<std::int16_t>(n - x);
        std::int16_t a3 = N, b3 = n;
        if (a1 - b1 < b1) b1 = static_cast<std::int16_t>(a1 - b1);
        if (a2 - b2 < b2) b2 = static_cast<std::int16_t>(a2 - b2);
        if (a3 - b3 < b3) b3 = static_cast<std::int16_t>(a3 - b3);
        double r = 1;
        for (; b1 > 0; --a1, --b1) r = Store(static_cast<long double>(a1) * r / b1);
        for (; b2 > 0; --a2, --b2) r = Store(static_cast<long double>(a2) * r / b2);
        for (; b3 > 0; --a3, --b3) r = Store(static_cast<long double>(b3) * r / a3);
        if (!(r >= 0)) r = 0;
        return r;
    }

    double HypergeometricCumulative(std::int16_t N, std::int16_t n, std::int16_t D, std::int16_t count)
    {
        double r = 0;
        for (std::int16_t x = 0; x <= count; ++x)
            r = Store(static_cast<long double>(HypergeometricTerm(N, n, D, x)) + r);
        return r > 1 ? 1.0 : r;
    }
};

Scenario WithTest(const char* sens, const char* spec)
{
    return testsupport::MakeScenario({{FieldId::Sens, sens}, {FieldId::Spec, spec}});
}

// ---------------------------------------------------------------------------
// Figures of the probability functions' own definition.

TEST(ApparentPrevalence, SensitivityPointNineSpecificityPointNineFiveAgreesWithDecimalFigures)
{
    const Scenario s = WithTest("0.9", "0.95");
    // 0.9*0.1 + 0.05*0.9 = 0.135 and 0.05*1 = 0.05 by decimal arithmetic; the
    // doubles 0.9, 0.95 and 0.1 are off by under half an ulp each, which moves
    // the result by a few ulps at most.
    EXPECT_LE(UlpDistance(ApparentPrevalence(s, 0.1), 0.135), 4);
    EXPECT_LE(UlpDistance(ApparentPrevalence(s, 0.0), 0.05), 8);
    // x = 0: t = 0 and u = 1 - Sp, which is exact (Sterbenz), so the result
    // is the double 1 - 0.95 itself. x = 1: u = 0, the result is Se exactly.
    EXPECT_EQ(Bits(ApparentPrevalence(s, 0.0)), Bits(1.0 - 0.95));
    EXPECT_EQ(Bits(ApparentPrevalence(s, 1.0)), Bits(0.9));
}

TEST(ApparentPrevalence, IsOneRoundingOfTheExtendedSum)
{
    // Both products and the differences stay extended and only the sum is
    // rounded to a double: against the plain x87 steps over every
    // three-decimal prevalence and a few tests. Rounding a product to a double
    // on the way changes the last bit for a few cases in a thousand.
    const char* tests[][2] = {{"0.5", "0.95"}, {"0.9", "0.95"}, {"0.123", "0.987"}, {"0.777", "0.5"}, {"1", "1"}};
    for (const auto& test : tests) {
        const Scenario s = WithTest(test[0], test[1]);
        const long double se = s.Sens();
        const long double sp = s.Spec();
        for (int k = 0; k <= 1000; ++k) {
            const double x = k / 1000.0;
            volatile double expected = static_cast<double>((1.0L - sp) * (1.0L - x) + se * x);
            ASSERT_EQ(Bits(ApparentPrevalence(s, x)), Bits(expected)) << test[0] << " " << test[1] << " " << x;
        }
    }
}

TEST(SmallerComplement, TakesTheSmallerOfBAndAMinusB)
{
    const struct {
        Count a, b, expected;
    } cases[] = {{10, 7, 3}, {10, 5, 5}, {10, 3, 3}, {10, 10, 0}, {10, 0, 0}, {9000, 8850, 150}};
    for (const auto& c : cases) {
        const Count a = c.a;
        Count b = c.b;
        SmallerComplement(a, b);
        EXPECT_EQ(b, c.expected) << c.a << " " << c.b;
    }
}

TEST(BinomialCumulative, ProbabilityZeroIsOneForEveryCount)
{
    // IntPower(0, 0) = 1 makes the k = 0 term (1 - 0)^n = 1; all others are 0.
    for (Count n : {Count{1}, Count{10}, Count{80}, Count{1000}})
        for (Count count : {Count{0}, Count{1}, Count{5}, n, static_cast<Count>(n + 3)})
            EXPECT_EQ(BinomialCumulative(n, count, 0.0), 1.0) << n << " " << count;
    for (Count count : {Count{0}, Count{1}, Count{5}}) EXPECT_EQ(BinomialCumulative(10000, count, 0.0), 1.0);
}

TEST(BinomialCumulative, ProbabilityOneIsZeroBelowNAndOneFromN)
{
    // Only the k = n term, p^n * 0^0 * C(n, n) = 1, is not zero.
    for (Count n : {Count{1}, Count{10}, Count{80}, Count{1000}}) {
        for (Count count : {Count{0}, static_cast<Count>(n / 2), static_cast<Count>(n - 1)})
            EXPECT_EQ(BinomialCumulative(n, count, 1.0), 0.0) << n << " " << count;
        for (Count count : {n, static_cast<Count>(n + 1), static_cast<Count>(n + 50)})
            EXPECT_EQ(BinomialCumulative(n, count, 1.0), 1.0) << n << " " << count;
    }
}

TEST(CumulativeFunctions, NegativeCountGivesZero)
{
    for (Count count : {Count{-1}, Count{-2}, Count{-32768}}) {
        EXPECT_EQ(BinomialCumulative(10, count, 0.3), 0.0);
        EXPECT_EQ(BinomialCumulative(10, count, 0.0), 0.0);
        EXPECT_EQ(HypergeometricCumulative(90, 10, 5, count), 0.0);
        EXPECT_EQ(HypergeometricCumulative(10, 5, 0, count), 0.0);
    }
}

TEST(BinomialCumulative, CountAtOrAboveNIsTheWholeSumAtMostOne)
{
    // The terms for k > n are 0: the sum up to n + 7 equals the sum up to n,
    // which is 1 within the roundings of n + 1 terms, and never above 1.
    for (double p : {0.05, 0.3, 0.5, 0.9}) {
        const double whole = BinomialCumulative(30, 30, p);
        EXPECT_EQ(Bits(BinomialCumulative(30, 37, p)), Bits(whole)) << p;
        EXPECT_LE(whole, 1.0);
        EXPECT_NEAR(whole, 1.0, 200 * kUnitRoundoff) << p;
    }
}

TEST(BinomialTerm, NothingInFirstColumnIsQToTheN)
{
    // 0.95^10 = 0.598736939238378... (exact decimal power, 0.598737 to six places).
    EXPECT_NEAR(BinomialTerm(10, 0, 0.05).ToDouble(), 0.598737, 5e-7);
    EXPECT_NEAR(BinomialTerm(10, 0, 0.05).ToDouble(), 0.598736939238378, 1e-15);
    // k > n: the factor n - i reaches 0.
    EXPECT_TRUE(BinomialTerm(5, 6, 0.3).IsZero());
    EXPECT_TRUE(BinomialTerm(5, 9, 0.3).IsZero());
}

TEST(HypergeometricTerm, FiguresOfTheDefinition)
{
    EXPECT_EQ(HypergeometricTerm(10, 5, 2, 3), 0.0);  // x > D
    EXPECT_EQ(HypergeometricTerm(10, 5, 8, 1), 0.0);  // n - x = 4 > N - D = 2
    EXPECT_EQ(HypergeometricTerm(10, 3, 8, 5), 0.0);  // n - x < 0
    EXPECT_EQ(HypergeometricTerm(10, 5, 0, 0), 1.0);  // C(0,0) C(10,5) / C(10,5), exact
    // C(5,1) C(85,9) / C(90,10) = 5 * 411,731,930,610 / 5,720,645,481,903
    // = 0.3598648..., and the cumulative adds C(85,10) / C(90,10) = 0.5469947...
    EXPECT_NEAR(HypergeometricTerm(90, 10, 5, 1), 0.359865, 5e-7);
    EXPECT_NEAR(HypergeometricTerm(90, 10, 5, 1), 5.0 * 411731930610.0 / 5720645481903.0, 1e-14);
    EXPECT_NEAR(HypergeometricCumulative(90, 10, 5, 0), 0.546995, 5e-7);
    EXPECT_NEAR(HypergeometricCumulative(90, 10, 5, 0), 3129162672636.0 / 5720645481903.0, 1e-14);
}

TEST(BracketField, RightAlignsByEightMinusLengthOrGivesAsterisks)
{
    const struct {
        const char* text;
        Count width;
        const char* expected;
    } cases[] = {
        {"5", 10, "       (5)"},
        {"", 10, "        ()"},
        {"1234", 10, "    (1234)"},
        {"12345678", 10, "(12345678)"},
        {"123456789", 10, "(********)"},
        {"5", 20, "       (5)"},    // the 8 does not follow the width
        {"123", 5, "     (123)"},    // 3 characters fit width 5
        {"1234", 5, "(********)"},   // 4 do not
        {"1234567890", 12, "(1234567890)"},  // no blank: 8 - 10 is below zero
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        BracketField(text, c.width);
        EXPECT_EQ(text, c.expected) << '"' << c.text << "\" width " << c.width;
    }
}

// ---------------------------------------------------------------------------
// In the normal double range the Wide computation is the old one, bit for bit.

TEST(BitExactness, BinomialCumulativeEqualsPlainX87InTheNormalRange)
{
    // The default scenario's apparent prevalences (Se 0.5, Sp 0.95) and those of
    // the binomial worked example (Se 0.9, Sp 0.95), every cut-point 1..80.
    std::vector<double> ps;
    for (const Scenario& s : {WithTest("0.5", "0.95"), WithTest("0.9", "0.95")})
        for (double x : {0.0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5})
            ps.push_back(ApparentPrevalence(s, x));
    ps.push_back(0.123);
    ps.push_back(0.999);
    int compared = 0;
    for (double p : ps) {
        for (Count n = 10; n <= 80; n = static_cast<Count>(n + 10)) {
            for (Count count = 0; count <= n; count = static_cast<Count>(count + 3)) {
                PlainX87 plain;
                const double expected = plain.BinomialCumulative(n, count, p);
                if (!plain.normal) continue;
                ++compared;
                ASSERT_EQ(Bits(BinomialCumulative(n, count, p)), Bits(expected)) << n << " " << count << " " << p;
            }
        }
    }
    EXPECT_GT(compared, 2000);  // the table really stayed in the normal range
}

TEST(BitExactness, BinomialTermAndPowerEqualPlainX87)
{
    for (double p : {0.05, 0.0545, 0.135, 0.475, 0.7}) {
        for (Count n : {Count{10}, Count{47}, Count{80}}) {
            PlainX87 plain;
            EXPECT_EQ(Bits(IntPower(p, n).ToDouble()), Bits(plain.IntPower(p, n))) << p << " " << n;
            for (Count k = 0; k <= n; ++k) {
                PlainX87 term;
                const double expected = term.BinomialTerm(n, k, p);
                if (!term.normal) continue;
                ASSERT_EQ(Bits(BinomialTerm(n, k, p).ToDouble()), Bits(expected)) << p << " " << n << " " << k;
            }
        }
    }
}

TEST(BitExactness, HypergeometricEqualsPlainX87InAHerdOfNinety)
{
    // Every term of a herd of 90: the step order (product before quotient)
    // changes the stored bits only for about one term in four thousand, so
    // nothing less than the whole table shows it.
    int compared = 0;
    for (Count n = 1; n <= 90; ++n) {
        for (Count D = 0; D <= 90; ++D) {
            for (Count x = 0; x <= n; ++x) {
                PlainX87 term;
                const double t = term.HypergeometricTerm(90, n, D, x);
                if (!term.normal) continue;
                ++compared;
                ASSERT_EQ(Bits(HypergeometricTerm(90, n, D, x)), Bits(t)) << n << " " << D << " " << x;
            }
            for (Count count : {Count{0}, Count{1}, Count{2}, Count{5}, Count{9}, static_cast<Count>(n / 2), n}) {
                PlainX87 cumulative;
                const double c = cumulative.HypergeometricCumulative(90, n, D, count);
                if (!cumulative.normal) continue;
                ASSERT_EQ(Bits(HypergeometricCumulative(90, n, D, count)), Bits(c)) << n << " " << D << " " << count;
            }
        }
    }
    EXPECT_GT(compared, 300000);
}

// ---------------------------------------------------------------------------
// Beyond the double's exponent range: the true values, against Boost.Math.

// A priori bound on the relative error of a cumulative value: each term takes
// about `stepsPerTerm` stores of relative error 2^-53 (plus the extended
// roundings, well below that), and the running sum one more store per term.
double RelativeBound(double stepsPerTerm, int terms) { return 2 * kUnitRoundoff * (stepsPerTerm + terms + 10); }

TEST(MendedRegimes, BinomialElevenHundredAnimalsHalfway)
{
    // Every term's power product is 2^-1100: below the double range, but the
    // terms themselves are ordinary numbers. Lower tail 0.512 (Boost).
    const double got = BinomialCumulative(1100, 550, 0.5);
    const double expected = boost::math::cdf(boost::math::binomial_distribution<double>(1100, 0.5), 550.0);
    EXPECT_NEAR(got, 0.512, 5e-4);
    EXPECT_NEAR(got, expected, expected * RelativeBound(1100 + 2 * 550, 551));
    // The old computation gives 0 here.
    PlainX87 plain;
    EXPECT_EQ(plain.BinomialCumulative(1100, 550, 0.5), 0.0);
    EXPECT_FALSE(plain.normal);
}

TEST(MendedRegimes, LargeBinomialSamplesAgainstBoost)
{
    // p chosen so that q = 1 - p is exact (p in [0.5, 1], or a power of two),
    // so the computation and Boost work on the same distribution; cut-points
    // near n * p, and a few in the far tails.
    const struct {
        Count n;
        double p;
        Count count;
    } cases[] = {
        {1000, 0.5, 500},   {1000, 0.5, 480},    {1000, 0.75, 760},  {1000, 0.9375, 935},
        {2000, 0.5, 1010},  {2500, 0.0625, 150}, {3000, 0.6, 1790},  {4096, 0.25, 1024},
        {5000, 0.5, 2500},  {7500, 0.125, 940},  {10000, 0.5, 5000}, {10000, 0.0625, 640},
        {10000, 0.5, 4500},  // about 1e-23: far lower tail, still relative accuracy
        {10000, 0.25, 2100}, // about 1e-28
    };
    for (const auto& c : cases) {
        const double got = BinomialCumulative(c.n, c.count, c.p);
        const double expected =
            boost::math::cdf(boost::math::binomial_distribution<double>(c.n, c.p), static_cast<double>(c.count));
        ASSERT_GT(expected, 0.0);
        EXPECT_NEAR(got, expected, expected * RelativeBound(c.n + 2.0 * c.count, c.count + 1))
            << "n " << c.n << " p " << c.p << " count " << c.count << " got " << got << " boost " << expected;
    }
}

TEST(MendedRegimes, LargeHerdsHypergeometricAgainstBoost)
{
    // Herds of 5000 to 10000, samples of a few hundred, counts near the mean
    // n * D / N. C(N - D, n - x) alone is far above the double range for most
    // of these (C(9000, 150) is about 1e329).
    const struct {
        Count N, n, D, count;
    } cases[] = {
        {10000, 150, 1000, 15}, {10000, 150, 1000, 0}, {10000, 150, 1000, 30}, {10000, 300, 500, 15},
        {10000, 400, 5000, 200}, {10000, 250, 9500, 237}, {9000, 200, 2000, 44}, {8000, 350, 800, 35},
        {7500, 500, 3000, 190}, {6000, 300, 60, 3}, {5000, 200, 2500, 100}, {5000, 450, 4000, 400},
        {5000, 120, 100, 2},
    };
    for (const auto& c : cases) {
        const double got = HypergeometricCumulative(c.N, c.n, c.D, c.count);
        const boost::math::hypergeometric_distribution<double> dist(static_cast<unsigned>(c.D),
                                                                    static_cast<unsigned>(c.n),
                                                                    static_cast<unsigned>(c.N));
        const double expected = boost::math::cdf(dist, static_cast<unsigned>(c.count));
        ASSERT_GT(expected, 0.0);
        // Each term: at most x + (n - x) + n stores.
        EXPECT_NEAR(got, expected, expected * RelativeBound(2.0 * c.n, c.count + 1))
            << c.N << " " << c.n << " " << c.D << " " << c.count << " got " << got << " boost " << expected;
        const double term = HypergeometricTerm(c.N, c.n, c.D, c.count);
        const double expectedTerm = boost::math::pdf(dist, static_cast<unsigned>(c.count));
        EXPECT_NEAR(term, expectedTerm, expectedTerm * RelativeBound(2.0 * c.n, 0))
            << c.N << " " << c.n << " " << c.D << " " << c.count;
    }
    // The old computation overflows and clamps to 1.
    PlainX87 plain;
    EXPECT_EQ(plain.HypergeometricCumulative(10000, 150, 1000, 15), 1.0);
    EXPECT_FALSE(plain.normal);
}

// ---------------------------------------------------------------------------
// Wide itself.

long double MakeLongDouble(std::uint64_t significand, int exponent2)
{
    // significand has its top bit set: the value is significand * 2^(exponent2 - 63).
    return std::ldexp(static_cast<long double>(significand), exponent2 - 63);
}

TEST(Wide, StoredEqualsDoubleConversionInTheNormalRange)
{
    const std::uint64_t top = std::uint64_t{1} << 63;
    std::vector<long double> values;
    // Low 11 bits around the half-way point, with the kept last bit even and odd.
    for (std::uint64_t keptLastBit : {0u, 1u})
        for (std::uint64_t low : {0x000u, 0x001u, 0x3FFu, 0x400u, 0x401u, 0x7FFu})
            for (int e : {-1022, -500, -1, 0, 1, 300, 1023})
                values.push_back(MakeLongDouble(top | 0x123456789AB000u | (keptLastBit << 11) | low, e));
    // All ones: rounding up carries into the exponent (but not past 2^1023).
    for (int e : {-1022, -3, 0, 64, 1022}) values.push_back(MakeLongDouble(~std::uint64_t{0}, e));
    // A simple generator for many ordinary values of both signs.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const int e = static_cast<int>(state % 2000) - 1000;
        const long double v = MakeLongDouble(state | top, e);
        values.push_back((state >> 40) & 1 ? -v : v);
    }
    for (long double v : values) {
        const Wide s = Stored(Wide(v));
        const long double expected = static_cast<double>(v);
        ASSERT_EQ(s.exponent(), 0);
        ASSERT_EQ(Bits(s.mantissa()), Bits(expected)) << std::hexfloat << v;
    }
}

TEST(Wide, StoredTiesGoToEven)
{
    const std::uint64_t top = std::uint64_t{1} << 63;
    // 1 + 2^-53 (low bits exactly 0x400, kept last bit 0): down to 1.
    EXPECT_EQ(Bits(Stored(Wide(MakeLongDouble(top | 0x400u, 0))).mantissa()), Bits(1.0L));
    // 1 + 2^-52 + 2^-53 (kept last bit 1): up to 1 + 2^-51.
    EXPECT_EQ(Bits(Stored(Wide(MakeLongDouble(top | 0xC00u, 0))).mantissa()), Bits(1.0L + 0x1p-51L));
    // Just above and below the tie.
    EXPECT_EQ(Bits(Stored(Wide(MakeLongDouble(top | 0x401u, 0))).mantissa()), Bits(1.0L + 0x1p-52L));
    EXPECT_EQ(Bits(Stored(Wide(MakeLongDouble(top | 0xBFFu, 0))).mantissa()), Bits(1.0L + 0x1p-52L));
    // 2 - 2^-63 rounds up to 2: the carry moves into the exponent.
    EXPECT_EQ(Bits(Stored(Wide(2.0L - 0x1p-63L)).mantissa()), Bits(2.0L));
    // The same far outside the double range: 2^-3000 * (2 - 2^-63) -> 2^-2999.
    const Wide far = Stored(Wide(std::ldexp(2.0L - 0x1p-63L, -3000)));
    EXPECT_EQ(Bits(far.ToLongDouble()), Bits(std::ldexp(1.0L, -2999)));
    // And beyond the plain window, where the exponent is carried apart.
    const Wide beyond = Stored(Wide(std::ldexp(1.0L, -4000)) * Wide(std::ldexp(2.0L - 0x1p-63L, -1000)));
    EXPECT_EQ(beyond, Stored(Wide(std::ldexp(1.0L, -2500)) * Wide(std::ldexp(1.0L, -2499))));
}

TEST(Wide, ValuesOutsideTheDoubleRangeKeep53BitSignificands)
{
    // 3 * 2^-1100 as a double is 0; kept whole here.
    const Wide tiny = Stored(Wide(std::ldexp(1.0L, -1100)) * Wide(3.0L));
    EXPECT_EQ(Bits(tiny.ToLongDouble()), Bits(std::ldexp(3.0L, -1100)));
    EXPECT_EQ(tiny.ToDouble(), 0.0);
    // A full 53-bit significand survives at 2^-1152; a 54th bit is rounded off.
    const long double full = std::ldexp(static_cast<long double>((std::uint64_t{1} << 53) - 1), -1152);
    EXPECT_EQ(Bits(Stored(Wide(full)).ToLongDouble()), Bits(full));
    const long double extra = std::ldexp(static_cast<long double>((std::uint64_t{1} << 54) - 1), -1152);
    EXPECT_EQ(Bits(Stored(Wide(extra)).ToLongDouble()), Bits(std::ldexp(1.0L, -1098)));
    // 0.5^5000 by 5000 stored multiplications is exactly 2^-5000, and the
    // representation is unique: 2^-2500 squared is the same value.
    const Wide power = IntPower(0.5, 5000);
    EXPECT_EQ(power, Stored(IntPower(0.5, 2500) * IntPower(0.5, 2500)));
    EXPECT_EQ(Bits(power.mantissa()), Bits(1.0L));
    EXPECT_EQ(power.exponent(), -5000);
    EXPECT_EQ(power.ToDouble(), 0.0);
    EXPECT_EQ(IntPower(2.0, 5000).exponent(), 5000);
    EXPECT_TRUE(std::isinf(IntPower(2.0, 5000).ToDouble()));
    // A power that is not a power of two, deep below the double range:
    // 0.9^10000 ~ 1e-458, against exp(10000 * log(0.9)) in extended precision
    // (within 10000 stores of 2^-53 each).
    const long double expected = std::exp(10000.0L * std::log1p(static_cast<long double>(0.9) - 1.0L));
    EXPECT_NEAR(static_cast<double>(IntPower(0.9, 10000).ToLongDouble() / expected), 1.0, 10000 * kUnitRoundoff);
}

TEST(Wide, AdditionOfOperandsFarApart)
{
    const Wide big = IntPower(2.0, 5000);                    // 2^5000, carried apart
    const Wide ulp = Stored(big * Wide(0x1p-52L));           // 2^4948
    const Wide half = Stored(big * Wide(0x1p-53L));          // 2^4947
    EXPECT_EQ(Stored(big + Wide(1.0L)), big);                // 5000 binades apart
    EXPECT_EQ(Stored(Wide(1.0L) + big), big);
    EXPECT_EQ(Stored(big + big), IntPower(2.0, 5001));
    const Wide sum = Stored(big + ulp);
    EXPECT_EQ(Bits(sum.mantissa()), Bits(1.0L + 0x1p-52L));
    EXPECT_EQ(sum.exponent(), 5000);
    EXPECT_EQ(Stored(big + half), big);                      // tie to even: down
    EXPECT_EQ(Stored(sum + half), Stored(big * Wide(1.0L + 0x1p-51L)));  // tie to even: up
    // One operand inside the plain window, one beyond it, 10 binades apart.
    const Wide inside(std::ldexp(1.0L, -4090));
    const Wide outside = Stored(inside * Wide(0x1p-10L));    // 2^-4100
    EXPECT_NE(outside.exponent(), 0);
    EXPECT_EQ(Bits((inside + outside).ToLongDouble()), Bits(std::ldexp(1.0L + 0x1p-10L, -4090)));
    EXPECT_EQ(Bits((outside + inside).ToLongDouble()), Bits(std::ldexp(1.0L + 0x1p-10L, -4090)));
    // Zero on either side.
    EXPECT_EQ(Stored(big + Wide(0.0L)), big);
    EXPECT_EQ(Stored(Wide(0.0L) + outside), outside);
}

TEST(Wide, ClampedProbability)
{
    EXPECT_EQ(ClampedProbability(Wide(1.0L + 0x1p-60L)), 1.0);
    EXPECT_EQ(ClampedProbability(IntPower(2.0, 5000)), 1.0);
    EXPECT_EQ(ClampedProbability(Wide(0.25L)), 0.25);
    EXPECT_EQ(ClampedProbability(IntPower(0.5, 5000)), 0.0);
}

}  // namespace
}  // namespace pravex

// The infected count from the decimal as typed. Expected values: the decimal
// product worked by hand (0.35 * 10 = 3.5, halves to even gives 4; 0.35 * 90 =
// 31.5 gives 32; 0.545 * 100 = 54.5 gives 54), where the double products
// (3.4999999999999996, 31.499999999999996, 54.50000000000001) would give 3,
// 31 and 55.
TEST(InfectedCount, DecimalsAsTypedHalvesToEvenAtLeastOne)
{
    struct Case {
        const char* text;
        std::int64_t population;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"0.35", 10, 4},    {".35", 10, 4},    {"3.5e-1", 10, 4},   {"35e-2", 10, 4},   {"+0.35", 10, 4},
        {"0.25", 10, 2},    {"0.35", 90, 32},  {"0.545", 100, 54},  {"0.555", 100, 56}, {"0.5450000001", 100, 55},
        {"1e-6", 1000000, 1}, {"1.5e-6", 1000000, 2}, {"2.5e-6", 1000000, 2}, {"0.000001", 999999, 1},
        {"1", 1000000, 1000000}, {"1.000", 7, 7}, {"0", 50, 1},   {"0.0", 50, 1},     {"0.001", 10, 1},
        {"0.9999999999999999999999", 10, 10}, {"0.05", 1, 1}, {"0.5", 1, 1}, {"0.5", 3, 2}, {"1e-400", 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = pravex::InfectedCount(c.text, c.population);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(*d, c.expected) << c.population;
    }
}

TEST(InfectedCount, RefusesWhatIsNoDecimalOrNoProportion)
{
    for (const char* text : {"", ".", "e-1", "1e", "0.3.5", "0,35", " 0.35", "0.35 ", "-0.1", "1.0000001", "2", "1e1",
                             "nan", "inf", "0x1p-2", "1e+"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(pravex::InfectedCount(text, 100).has_value());
    }
}

// Against integer arithmetic: p = a / 10^k exactly, so p N = a N / 10^k, whose
// nearest whole number (halves to even) comes from the quotient and remainder.
TEST(InfectedCount, AgreesWithIntegerArithmeticOverManyDecimals)
{
    std::uint64_t state = 12345;
    const auto next = [&state] { return state = state * 6364136223846793005ULL + 1442695040888963407ULL; };
    for (int trial = 0; trial < 20000; ++trial) {
        const int k = static_cast<int>(next() >> 60) % 7 + 1;  // 1 to 7 decimals
        std::int64_t scale = 1;
        for (int i = 0; i < k; ++i) scale *= 10;
        const std::int64_t a = static_cast<std::int64_t>((next() >> 20) % static_cast<std::uint64_t>(scale + 1));
        const std::int64_t n = static_cast<std::int64_t>((next() >> 30) % 1000000) + 1;
        std::string text = std::to_string(a);
        text.insert(text.begin(), static_cast<std::size_t>(std::max(0, k + 1 - static_cast<int>(text.size()))), '0');
        text.insert(text.end() - k, '.');
        const std::int64_t q = a * n / scale, r = a * n % scale;
        std::int64_t expected = q + ((2 * r > scale || (2 * r == scale && q % 2 == 1)) ? 1 : 0);
        expected = std::max<std::int64_t>(1, expected);
        ASSERT_EQ(pravex::InfectedCount(text, n), expected) << text << " of " << n;
    }
}

TEST(InfectedCount, ShortestDecimalOfADoubleReadsAsTyped)
{
    EXPECT_EQ(pravex::ShortestDecimal(0.35), "0.35");
    EXPECT_EQ(pravex::ShortestDecimal(1e-6), "1e-06");
    EXPECT_EQ(pravex::InfectedCount(pravex::ShortestDecimal(0.35), 10), 4);
    EXPECT_EQ(pravex::InfectedCount(pravex::ShortestDecimal(1e-6), 1000000), 1);
}
