// The report's number fields.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "numberfields/numberfields.h"
#include "support/testsupport.h"

namespace pravex {
namespace {

TEST(FormatInteger, RightAlignedNeverCut)
{
    const struct {
        std::int32_t v;
        int width;
        const char* expected;
    } cases[] = {
        {90, 5, "   90"},
        {123456, 5, "123456"},
        {-5, 3, " -5"},
        {7, 0, "7"},
        {0, 3, "  0"},
        {0, 0, "0"},
        {10000, 5, "10000"},
        {1000, 3, "1000"},
        {-32768, 5, "-32768"},
        {std::numeric_limits<std::int32_t>::min(), 0, "-2147483648"},
        {std::numeric_limits<std::int32_t>::max(), 12, "  2147483647"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatInteger(c.v, c.width), c.expected) << c.v << " width " << c.width;
}

TEST(FormatFixed, ThreeDecimalsTiesAwayFromZero)
{
    const struct {
        long double v;
        int width;
        int decimals;
        const char* expected;
    } cases[] = {
        {0.5, 5, 3, "0.500"},
        {0.95, 5, 3, "0.950"},
        {1, 5, 3, "1.000"},
        {0.9995, 5, 3, "1.000"},   // carry into the integer part
        {0.0625, 5, 3, "0.063"},   // exact binary tie: away from zero, not to even
        {0.3125, 5, 3, "0.313"},
        {0.00004, 5, 3, "0.000"},  // first significant digit beyond the first dropped one
        {-0.00004, 5, 3, "-0.000"},
        {9.9996, 5, 3, "10.000"},  // widens to six characters
        {0.01, 10, 3, "     0.010"},
        {0, 5, 3, "0.000"},
        {0.35, 10, 3, "     0.350"},  // the double just below 0.35
        {0.0005, 5, 3, "0.001"},
        {-0.0625, 5, 3, "-0.063"},
        {123456.789, 5, 3, "123456.789"},
        {2.5, 0, 0, "3"},           // no point without decimals
        {0.4, 3, 0, "  0"},
        {0.25, 0, 1, "0.3"},
        {1.0L / 3, 0, 5, "0.33333"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.v, c.width, c.decimals), c.expected)
            << std::hexfloat << c.v << " width " << c.width << " decimals " << c.decimals;
}

TEST(FormatFixed, SignFollowsTheValueItself)
{
    EXPECT_EQ(FormatFixed(-0.0L, 5, 3), "-0.000");
    EXPECT_EQ(FormatFixed(0.0L, 5, 3), "0.000");
    EXPECT_EQ(FormatFixed(-0.0004L, 10, 3), "    -0.000");
}

// The values a damaged scenario file can hold; a NaN's sign bit is no sign.
TEST(FormatFixed, InfinitiesKeepTheirSignNaNsHaveNone)
{
    const double quiet = std::numeric_limits<double>::quiet_NaN();
    const struct {
        long double v;
        const char* expected;
    } cases[] = {
        {std::numeric_limits<long double>::infinity(), "  inf"},
        {-std::numeric_limits<long double>::infinity(), " -inf"},
        {quiet, "  nan"},
        {-quiet, "  nan"},
        // Sensitivity bytes 01 00 00 00 00 00 f8 ff, and eight bytes of 0xFF.
        {std::bit_cast<double>(std::uint64_t{0xfff8000000000001u}), "  nan"},
        {std::bit_cast<double>(std::uint64_t{0xffffffffffffffffu}), "  nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.v, 5, 3), c.expected) << testsupport::Bits(c.v);
}

TEST(FormatFixed, ThreeDecimalDoublesPrintAsTheirDecimals)
{
    // Every double nearest to k/1000 for k = 0..1000 (all the reals a scenario
    // can hold) prints as those three decimals: the 18-digit reduction erases
    // the representation error before the decimals are cut.
    for (int k = 0; k <= 1000; ++k) {
        const double v = k / 1000.0;
        char expected[16];
        std::snprintf(expected, sizeof expected, "%d.%03d", k / 1000, k % 1000);
        EXPECT_EQ(FormatFixed(v, 5, 3), expected) << k;
    }
}

// The rounding goes through the value's 18 most significant decimal digits,
// so an extended value a few units below a decimal tie can reach the tie and
// then round away from zero, where rounding the exact value would go down.
TEST(FormatFixed, EighteenSignificantDigitsFirst)
{
    // Just below 0.0625 = 2^-4 the extended spacing is 2^-68 = 3.39e-21. The
    // 18th significant digit of 0.0625 is the 1e-19 place, so the reduction
    // rounds up to 0.0625000000000000000 when the value lies within 5e-20 of
    // 0.0625: 14 * 2^-68 = 4.74e-20 does (x * 1e20 = 6249999999999999995.26,
    // 19th digit 5), 15 * 2^-68 = 5.08e-20 does not (...994.92, 19th digit 4).
    const long double tieLow = 0.0625L;
    EXPECT_EQ(FormatFixed(tieLow - 0x1p-68L, 5, 3), "0.063");
    EXPECT_EQ(FormatFixed(tieLow - 14 * 0x1p-68L, 5, 3), "0.063");
    EXPECT_EQ(FormatFixed(tieLow - 15 * 0x1p-68L, 5, 3), "0.062");
    EXPECT_EQ(FormatFixed(tieLow - 0x1p-64L, 5, 3), "0.062");  // 5.42e-20 below
    // Below 0.3125 the spacing is 2^-65 = 2.71e-20 and the 18th digit is the
    // 1e-18 place: within 5e-19 it reaches the tie. 18 * 2^-65 = 4.88e-19
    // does, 19 * 2^-65 = 5.15e-19 does not.
    EXPECT_EQ(FormatFixed(0.3125L - 18 * 0x1p-65L, 5, 3), "0.313");
    EXPECT_EQ(FormatFixed(0.3125L - 19 * 0x1p-65L, 5, 3), "0.312");
    // Negative values mirror it: the magnitude is rounded.
    EXPECT_EQ(FormatFixed(-(tieLow - 14 * 0x1p-68L), 5, 3), "-0.063");
    // An HSENS value 1 - P is held in extended precision. The extended value
    // nearest 0.9995 lies 1.04e-20 below it; the spacing there is 2^-64, and
    // the 18th digit is the 1e-18 place: 9 spacings further down (4.98e-19
    // below 0.9995) still reach the tie and print 1.000, 10 (5.53e-19) print
    // 0.999. Rounding the exact values would give 0.999 for all three.
    EXPECT_EQ(FormatFixed(0.9995L, 5, 3), "1.000");
    EXPECT_EQ(FormatFixed(0.9995L - 9 * 0x1p-64L, 5, 3), "1.000");
    EXPECT_EQ(FormatFixed(0.9995L - 10 * 0x1p-64L, 5, 3), "0.999");
    // Doubles: 0.0625 - 2^-57 as a double lies 6.9e-18 below the tie, far
    // outside the 18-digit reach; it prints 0.062.
    EXPECT_EQ(FormatFixed(static_cast<double>(0.0625 - 0x1p-57), 5, 3), "0.062");
}

TEST(FormatFixed, IntegerPartWrittenInFull)
{
    // 1e200 has 201 integer digits, then the point and 3 decimals.
    const std::string text = FormatFixed(1e200L, 5, 3);
    EXPECT_EQ(text.size(), 205u);
    EXPECT_EQ(text.substr(0, 18), "100000000000000000");  // the 18 significant digits, then zeros
    EXPECT_EQ(text.substr(201), ".000");
}

// Under a locale that writes "0,5" the fields' texts keep their point: the
// C library's conversions would follow it.
TEST(NumberTexts, TheSameInACommaDecimalLocale)
{
    const testsupport::InCommaDecimalLocale comma;
    ASSERT_TRUE(comma.Active()) << testsupport::kCommaDecimalMissing;
    const struct {
        std::string actual;
        const char* expected;
    } cases[] = {
        {FormatFixed(0.0625L, 6, 3), " 0.063"},  // the tie goes away from zero
        {FormatFixed(-0.00004L, 0, 3), "-0.000"},
        {FormatFixed(1234.5L, 0, 1), "1234.5"},
        {FormatFixed(0.95, 0, 3), "0.950"},
        {ScientificText(0.5L, 3), "5.000e-01"},
        {FixedText(0.5L, 3), "0.500"},
        {FixedText(-320.0L, 0), "-320"},
        // 0.1's double is 0.1000000000000000055511151231257827...
        {GeneralText(0.1, 17), "0.10000000000000001"},
        {GeneralText(1e-5, 6), "1e-05"},
        {GeneralText(0.0189, 6), "0.0189"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
}  // namespace pravex
