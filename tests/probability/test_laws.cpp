// The laws' facts (laws.h) against Boost.Math's distributions: the support
// is where the probability is positive, the mode is a largest term, the
// ratios are those of neighbouring probabilities, and a law past its mode
// never rises again.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/hypergeometric.hpp>

#include <cmath>
#include <functional>
#include <string>

#include "probability/laws.h"

namespace pravex {
namespace {

// The facts of one law over 0 .. n against its probabilities pdf(k).
void ExpectLawFacts(const std::string& what, int n, TermRange support, int mode, const std::function<double(int)>& pdf,
                    const std::function<long double(int)>& ratio, const std::function<bool(int)>& pastTheMode)
{
    // Inside the support the probability must be positive as a double, so a case has to be small
    // enough that its rarest term does not underflow: 0.2^300, about 2e-210, still passes.
    for (int k = 0; k <= n; ++k) {
        const bool inside = k >= support.first && k <= support.last;
        EXPECT_EQ(pdf(k) > 0, inside) << what << " k " << k;
    }
    // A failed ASSERT leaves this helper only; the calling test goes on with its next checks.
    ASSERT_GE(mode, support.first) << what;
    ASSERT_LE(mode, support.last) << what;
    // The small factor absorbs Boost's rounding and lets either of two equal largest terms serve
    // as the mode.
    for (int k = support.first; k <= support.last; ++k) EXPECT_LE(pdf(k), pdf(mode) * (1 + 1e-12)) << what << " k " << k;
    // Stops one short of the last term, since each ratio leads from k to k + 1 and both must be
    // positive.
    for (int k = support.first; k < support.last; ++k) {
        const double exact = pdf(k + 1) / pdf(k);
        EXPECT_NEAR(static_cast<double>(ratio(k)), exact, exact * 1e-12) << what << " k " << k;
        // Checked in one direction: a true answer must lie at or after the mode with no later
        // rise, while a false answer is accepted anywhere.
        if (pastTheMode(k)) {
            EXPECT_GE(k, mode) << what << " k " << k;
            for (int j = k; j < support.last; ++j) EXPECT_LE(pdf(j + 1), pdf(j) * (1 + 1e-12)) << what << " j " << j;
        }
    }
}

TEST(Laws, BinomialFactsAgreeWithBoostMath)
{
    // Bin(41, 0.5) has equal largest terms at 20 and 21, as (n + 1)p = 21 is whole; Bin(40, 0.5)
    // has a single one at 20.
    const struct {
        int n;
        double p;
    } cases[] = {{10, 0.3}, {40, 0.5}, {41, 0.5}, {100, 0.01}, {100, 0.99}, {7, 0.125}, {300, 0.2}};
    for (const auto& c : cases) {
        const std::string what = "Bin(" + std::to_string(c.n) + ", " + std::to_string(c.p) + ")";
        const BinomialLaw<long double> law(c.n, c.p);
        // PastTheMode is asked of a law held in doubles, with 1 - p formed in extended precision
        // and rounded once, while mode and ratios come from the extended law.
        const BinomialLaw<double> stored(c.n, c.p, static_cast<double>(1.0L - c.p));
        const boost::math::binomial_distribution<double> boost(c.n, c.p);
        const long double odds = Odds(law), inverse = InverseOdds(law);
        ExpectLawFacts(
            what, c.n, Support(law), Mode(law), [&](int k) { return boost::math::pdf(boost, k); },
            [&](int k) { return UpRatio(law, odds, k); }, [&](int k) { return PastTheMode(stored, k); });
        // Stepping up from k - 1 and back down from k must cancel, so k starts at 1.
        for (int k = 1; k <= c.n; ++k)
            EXPECT_NEAR(static_cast<double>(DownRatio(law, inverse, k) * UpRatio(law, odds, k - 1)), 1.0, 1e-15) << what;
    }
}

TEST(Laws, BinomialSupportAtTheEnds)
{
    const BinomialLaw<long double> none(20, 0.0L), all(20, 1.0L);
    EXPECT_EQ(Support(none).first, 0);
    EXPECT_EQ(Support(none).last, 0);
    EXPECT_EQ(Support(all).first, 20);
    EXPECT_EQ(Support(all).last, 20);
    // The formula still gives a term for every k (exact zeros beyond the support).
    EXPECT_EQ(FormulaTerms(none).last, 20);
}

TEST(Laws, HypergeometricFactsAgreeWithBoostMath)
{
    // The support of {90, 85, 80} starts at 80 - 5 = 75; the last two cases have a single possible
    // count, 5 and 0, so their ratio loops are empty.
    const struct {
        int N, D, n;
    } cases[] = {{90, 5, 10}, {90, 85, 80}, {100, 50, 50}, {30, 10, 25}, {1000, 13, 400}, {12, 12, 5}, {12, 0, 5}};
    for (const auto& c : cases) {
        const std::string what = "Hyp(" + std::to_string(c.N) + ", " + std::to_string(c.D) + ", " + std::to_string(c.n) + ")";
        const HypergeometricLaw law{c.N, c.D, c.n};
        // Boost takes the herd size last, unlike the law, which takes it first.
        const boost::math::hypergeometric_distribution<double> boost(static_cast<unsigned>(c.D), static_cast<unsigned>(c.n),
                                                                     static_cast<unsigned>(c.N));
        const TermRange support = Support(law);
        const auto pdf = [&](int k) {
            return k < support.first || k > support.last ? 0.0 : boost::math::pdf(boost, static_cast<unsigned>(k));
        };
        // Boost refuses k outside the support; that it is 0 there follows from the coefficients.
        EXPECT_GT(boost::math::pdf(boost, static_cast<unsigned>(support.first)), 0) << what;
        EXPECT_GT(boost::math::pdf(boost, static_cast<unsigned>(support.last)), 0) << what;
        ExpectLawFacts(
            what, c.n, support, Mode(law), pdf, [&](int k) { return Quotient<long double>(UpRatio(law, k)); },
            [&](int k) { return PastTheMode(law, k); });
        // Starts one above the first term so that k - 1 is also in the support: 76 for {90, 85,
        // 80}.
        for (int k = support.first + 1; k <= support.last; ++k)
            EXPECT_NEAR(static_cast<double>(Quotient<long double>(DownRatio(law, k)) * Quotient<long double>(UpRatio(law, k - 1))),
                        1.0, 1e-15)
                << what;
    }
}

}  // namespace
}  // namespace pravex
