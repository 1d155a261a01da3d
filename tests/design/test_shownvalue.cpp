// Shown probabilities: the cut, moved to the decision's side only where the
// cut contradicts the decision.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "design/shownvalue.h"

namespace {

using pravex::design::CutProbability;
using pravex::design::ShownProbability;
using Rational = boost::multiprecision::cpp_rational;
using Integer = boost::multiprecision::cpp_int;

struct ShownCase {
    double value;
    double target;
    bool meets;
    int decimals;
    const char* shown;
};

// Each expected text worked by hand from the rule: the cut of the value's
// shortest decimal, or where it contradicts `meets`, the target rounded up to
// k decimals (meets) or one unit of 10^-k below that (fails).
TEST(ShownValue, TheCutUnlessItContradictsTheDecision)
{
    const ShownCase cases[] = {
        // pravex-design --sens 0.3 --spec 0.9 --prevalence 0.3 --target-sens 0.16:
        // the decision (on the decimals) meets, the cut says 0.1599.
        {0.15999999999999998, 0.16, true, 4, "0.1600"},
        // A target of 1 that the best design fails by 1e-8: never 1.0000.
        {0.99999999, 1.0, false, 4, "0.9999"},
        {1.0, 1.0, true, 4, "1.0000"},
        // A failing value within a tie of 0.95, judged below on the decimals.
        {0.95000000000000007, 0.95, false, 4, "0.9499"},
        // The cut agrees: unchanged, whichever the side.
        {0.95003823333434601, 0.95, true, 4, "0.9500"},
        {0.94999, 0.95, false, 4, "0.9499"},
        {0.3, 0.16, true, 4, "0.3000"},
        {0.05, 0.95, false, 4, "0.0500"},
        {0.99999, 0.95, true, 4, "0.9999"},
        // A target with more decimals than shown: rounded up for a value that
        // meets; the largest 4-decimal value below 0.12345 is 0.1234.
        {0.12345, 0.12345, true, 4, "0.1235"},
        {0.12349, 0.12345, true, 4, "0.1235"},
        {0.12344, 0.12345, false, 4, "0.1234"},
        // Other numbers of decimals.
        {0.15999999999999998, 0.16, true, 2, "0.16"},
        {0.159, 0.16, false, 2, "0.15"},
        {0.99999999, 1.0, false, 0, "0"},
        {0.5, 0.5, true, 0, "1"},
        {0.5, 0.25, true, 12, "0.500000000000"},
        // The shortest decimal is cut: 0.29 is 0.29 (its double is
        // 0.28999999999999998), and tiny values show as zero.
        {0.29, 0.1, true, 2, "0.29"},
        {1e-20, 0.0, true, 4, "0.0000"},
        {0.0, 0.0, true, 4, "0.0000"},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " target " + std::to_string(c.target));
        EXPECT_EQ(ShownProbability(c.value, c.target, c.meets, c.decimals), c.shown);
    }
}

TEST(ShownValue, CutTowardsZero)
{
    const struct {
        double value;
        int decimals;
        const char* cut;
    } cases[] = {
        {0.99999999, 4, "0.9999"}, {0.15999999999999998, 4, "0.1599"}, {0.16, 4, "0.1600"},
        {1.0, 4, "1.0000"},        {0.0004, 4, "0.0004"},              {0.00039999, 4, "0.0003"},
        {0.123456789, 0, "0"},     {0.123456789, 6, "0.123456"},       {5e-324, 15, "0.000000000000000"},
        {-0.00001, 4, "0.0000"},   {-0.25, 4, "-0.2500"},
    };
    for (const auto& c : cases) EXPECT_EQ(CutProbability(c.value, c.decimals), c.cut) << c.value;
    EXPECT_EQ(CutProbability(std::nan(""), 4), "nan");
    EXPECT_EQ(CutProbability(INFINITY, 4), "inf");
}

Integer Pow10(int k)
{
    Integer p = 1;
    for (int i = 0; i < k; ++i) p *= 10;
    return p;
}

// The decimal a double reads back from, as an exact rational.
Rational ShortestRational(double x)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific).ptr;
    const std::string s(text, end);
    const std::size_t e = s.find('e');
    std::string digits = s.substr(0, e);
    const std::size_t point = digits.find('.');
    int exponent = std::stoi(s.substr(e + 1));
    if (point != std::string::npos) {
        exponent -= static_cast<int>(digits.size() - point - 1);
        digits.erase(point, 1);
    }
    const Integer whole(digits);
    return exponent >= 0 ? Rational(whole * Pow10(exponent)) : Rational(whole, Pow10(-exponent));
}

// floor(r) for r >= 0.
Integer Floor(const Rational& r) { return numerator(r) / denominator(r); }

// Over values near their targets, in exact rationals: the shown value is on the
// decision's side, and it is the cut unless the cut lies on the other side,
// in which case it is the k-decimal value nearest the target on the
// decision's side.
TEST(ShownValue, AlwaysOnTheDecisionsSideAndOtherwiseTheCut)
{
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 4000; ++i) {
        const int k = static_cast<int>(random() % 6);
        const Rational scale(Pow10(k));
        const double target = std::round(unit(random) * 1e5) / 1e5;
        const double spread = i % 3 == 0 ? 1e-12 : 1e-3;
        const double value = std::clamp(target + (unit(random) - 0.5) * spread, 0.0, 1.0);
        const bool meets = random() % 2 == 0;
        const Rational t = ShortestRational(target);
        const Rational cut = Rational(Floor(ShortestRational(value) * scale)) / scale;
        const Integer tUnits = Floor(t * scale);
        const Rational targetUp = Rational(tUnits + (Rational(tUnits) == t * scale ? 0 : 1)) / scale;
        const Rational shown = ShortestRational(std::stod(ShownProbability(value, target, meets, k)));
        SCOPED_TRACE(std::to_string(value) + " " + std::to_string(target) + " k " + std::to_string(k));
        if ((cut >= t) == meets) {
            EXPECT_EQ(shown, cut);
        } else {
            EXPECT_EQ(shown, meets ? targetUp : targetUp - 1 / scale);
            EXPECT_EQ(shown >= t, meets);
        }
    }
}

}  // namespace
