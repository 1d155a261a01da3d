// The one home of the tools' decimals: the shortest text that reads back,
// with and without an exponent.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "numberfields/decimals.h"

namespace {

using pravex::PlainDecimal;
using pravex::ShortestDecimal;

struct DecimalCase {
    double value;
    const char* shortest;
    const char* plain;
};

// Each expected text written out by hand: the value as typed, with
// std::to_chars's exponent form ("e-05", "e+06") where that is shorter.
const DecimalCase kCases[] = {
    {0.25, "0.25", "0.25"},
    {0.95, "0.95", "0.95"},
    {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
    {4e-05, "4e-05", "0.00004"},
    {1e6, "1e+06", "1000000"},
    {1000, "1000", "1000"},
    {-0.5, "-0.5", "-0.5"},
    {0.0, "0", "0"},
    {-0.0, "-0", "-0"},
    {1.0, "1", "1"},
};

TEST(Decimals, TextOfEachValue)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.shortest);
        EXPECT_EQ(ShortestDecimal(c.value), c.shortest);
        EXPECT_EQ(PlainDecimal(c.value), c.plain);
    }
}

double ReadBack(const std::string& text)
{
    double value = std::numeric_limits<double>::quiet_NaN();
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(ec, std::errc()) << text;
    EXPECT_EQ(ptr, text.data() + text.size()) << text;
    return value;
}

// The extremes need the longest texts: DBL_MAX has 309 digits before the
// point, the least subnormal 324 places after it; both read back bit for bit.
TEST(Decimals, ExtremesReadBackExactly)
{
    const double extremes[] = {DBL_MAX, -DBL_MAX, DBL_MIN, std::numeric_limits<double>::denorm_min(),
                               std::nextafter(1.0, 0.0)};
    for (const double x : extremes) {
        SCOPED_TRACE(ShortestDecimal(x));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ReadBack(ShortestDecimal(x))), std::bit_cast<std::uint64_t>(x));
        const std::string plain = PlainDecimal(x);
        EXPECT_EQ(plain.find('e'), std::string::npos);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ReadBack(plain)), std::bit_cast<std::uint64_t>(x));
    }
    EXPECT_EQ(PlainDecimal(DBL_MAX).size(), 309u);
    EXPECT_EQ(PlainDecimal(std::numeric_limits<double>::denorm_min()), "0." + std::string(323, '0') + "5");
}

TEST(Decimals, NotFiniteAsToCharsWritesThem)
{
    EXPECT_EQ(ShortestDecimal(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(PlainDecimal(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(PlainDecimal(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
