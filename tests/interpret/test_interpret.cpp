// The interpretation of a result against exact arithmetic: every probability
// of each model as a rational (Boost.Multiprecision cpp_rational) from the
// doubles of the inputs, far tails as 50-digit sums, the freedom prevalence
// by trying every count, the rounds' recurrence in rationals.
#include <gtest/gtest.h>

#include <boost/math/special_functions/gamma.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interpret/interpret.h"
#include "probability/probability.h"
#include "interpret/reactortails.h"
#include "interpret/roundsfile.h"
#include "readinginputs.h"
#include "support/testsupport.h"

namespace {

using namespace pravex::interpret;
using Rational = boost::multiprecision::cpp_rational;
using Whole = boost::multiprecision::cpp_int;
using Float50 = boost::multiprecision::cpp_bin_float_50;

constexpr double kRelative = 1e-14;  // the bound

Rational Choose(int n, int k)
{
    if (k < 0 || k > n) return 0;
    Whole c = 1;
    for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
    return Rational(c);
}

Rational Power(const Rational& p, int m)
{
    Rational r = 1;
    for (int i = 0; i < m; ++i) r *= p;
    return r;
}

// P(Bin(n, p) = k) for k = 0 .. n.
std::vector<Rational> BinomialPmf(int n, const Rational& p)
{
    std::vector<Rational> pmf(n + 1);
    for (int k = 0; k <= n; ++k) pmf[k] = Choose(n, k) * Power(p, k) * Power(1 - p, n - k);
    return pmf;
}

std::vector<Rational> HypergeometricPmf(int N, int D, int n)
{
    std::vector<Rational> pmf(n + 1);
    for (int k = 0; k <= n; ++k) pmf[k] = Choose(D, k) * Choose(N - D, n - k) / Choose(N, n);
    return pmf;
}

// Y ~ Hyp(N, d, n), R | Y = Bin(Y, se) + Bin(n - Y, q): the sum over y and j.
std::vector<Rational> MixturePmf(int N, int d, int n, const Rational& se, const Rational& q)
{
    const std::vector<Rational> infected = HypergeometricPmf(N, d, n);
    std::vector<Rational> pmf(n + 1, Rational(0));
    for (int y = 0; y <= n; ++y) {
        if (infected[y] == 0) continue;
        const auto a = BinomialPmf(y, se), b = BinomialPmf(n - y, q);
        for (int j = 0; j <= y; ++j)
            for (int i = 0; i <= n - y; ++i) pmf[j + i] += infected[y] * a[j] * b[i];
    }
    return pmf;
}

Rational AtMostOf(const std::vector<Rational>& pmf, int x)
{
    Rational s = 0;
    for (int k = 0; k <= x && k < static_cast<int>(pmf.size()); ++k) s += pmf[k];
    return s;
}
Rational AtLeastOf(const std::vector<Rational>& pmf, int c)
{
    Rational s = 0;
    for (int k = std::max(c, 0); k < static_cast<int>(pmf.size()); ++k) s += pmf[k];
    return s;
}

// Round half to even of a rational, as the report rounds its counts.
int HalfEven(const Rational& v)
{
    Whole fl = numerator(v) / denominator(v);
    const Rational frac = v - Rational(fl);
    if (frac > Rational(1, 2) || (frac == Rational(1, 2) && fl % 2 != 0)) ++fl;
    return static_cast<int>(fl);
}

// The double within kRelative of the exact value, and never 0 where it is
// positive.
::testing::AssertionResult Near(double computed, const Rational& exact)
{
    const Float50 e(exact);
    if (exact == 0 && computed == 0) return ::testing::AssertionSuccess();
    if (exact > 0 && computed <= 0) return ::testing::AssertionFailure() << "0 where the exact value is " << e;
    const Float50 relative = abs(Float50(computed) - e) / e;
    if (relative <= kRelative) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << computed << " against " << e << " (relative " << relative << ")";
}

struct Case {
    const char* name;
    Model model;
    int herd;
    int sample;
    int reactors;
    double sens;
    double spec;
    const char* prevalence;
    int infected;  // d for the exact model, counted by hand from the decimals
    int cut;       // 0: x + 1
};

// The edges of the support and of the test: x = 0 and x = n, d = N, Se or
// Sp 0 or 1, a cut-point away from x + 1, and the decimal halves.
const Case kCases[] = {
    {"ExactMiddle", Model::Exact, 40, 12, 1, 0.9, 0.95, "0.1", 4, 0},
    {"ExactNoReactors", Model::Exact, 40, 12, 0, 0.9, 0.95, "0.1", 4, 0},
    {"ExactAllReactors", Model::Exact, 40, 12, 12, 0.9, 0.95, "0.1", 4, 0},
    {"ExactHalfToEven", Model::Exact, 10, 6, 1, 0.8, 0.9, "0.35", 4, 3},  // 3.5 gives 4
    {"ExactWholeHerdInfected", Model::Exact, 20, 8, 5, 0.7, 0.9, "1", 20, 0},
    {"ExactWholeHerdSampled", Model::Exact, 15, 15, 2, 0.6, 0.8, "0.2", 3, 2},
    {"ExactPerfectTest", Model::Exact, 30, 10, 0, 1, 1, "0.1", 3, 0},
    {"ExactSensZero", Model::Exact, 30, 10, 1, 0, 0.9, "0.1", 3, 0},
    {"ExactSpecZero", Model::Exact, 30, 10, 9, 0.9, 0, "0.1", 3, 0},
    {"ExactSensOneSpecZero", Model::Exact, 30, 10, 10, 1, 0, "0.5", 15, 0},
    {"HypergeometricMiddle", Model::Hypergeometric, 50, 20, 2, 0.9, 0.95, "0.2", 0, 0},
    {"HypergeometricNoReactors", Model::Hypergeometric, 50, 20, 0, 0.85, 0.99, "0.05", 0, 0},
    {"HypergeometricAllReactors", Model::Hypergeometric, 50, 20, 20, 0.9, 0.95, "0.2", 0, 3},
    {"HypergeometricPerfectTest", Model::Hypergeometric, 25, 10, 1, 1, 1, "0.2", 0, 0},
    {"HypergeometricWholeHerd", Model::Hypergeometric, 25, 25, 4, 0.8, 0.9, "1", 0, 0},
    {"BinomialMiddle", Model::Binomial, 0, 25, 2, 0.9, 0.95, "0.1", 0, 0},
    {"BinomialNoReactors", Model::Binomial, 0, 30, 0, 0.75, 0.98, "0.02", 0, 0},
    {"BinomialAllReactors", Model::Binomial, 0, 30, 30, 0.75, 0.98, "0.02", 0, 0},
    {"BinomialSpecOne", Model::Binomial, 0, 20, 0, 0.6, 1, "0.05", 0, 0},
    {"BinomialSensZeroSpecZero", Model::Binomial, 0, 20, 3, 0, 0, "0.05", 0, 0},
};

class EveryModel : public ::testing::TestWithParam<Case> {};

InterpretInputs InputsOf(const Case& c)
{
    InterpretInputs in =
        testinputs::ReadingOf(c.model, c.herd, c.sample, c.reactors, c.sens, c.spec, c.prevalence, c.cut);
    in.priorFree = 0.3;
    return in;
}

// The exact reactors' laws of an infected and of a free herd.
std::pair<std::vector<Rational>, std::vector<Rational>> ExactLaws(const Case& c)
{
    const Rational se(c.sens), q = 1 - Rational(c.spec);
    const double p = std::stod(c.prevalence);
    const Rational ap(pravex::ApparentPrevalence(c.sens, c.spec, p));  // the report's double, exactly
    const Rational ap0(pravex::ApparentPrevalence(c.sens, c.spec, 0.0));
    switch (c.model) {
    case Model::Exact:
        return {MixturePmf(c.herd, c.infected, c.sample, se, q), BinomialPmf(c.sample, q)};
    case Model::Hypergeometric:
        return {HypergeometricPmf(c.herd, HalfEven(ap * c.herd), c.sample),
                HypergeometricPmf(c.herd, HalfEven(ap0 * c.herd), c.sample)};
    case Model::Binomial:
        break;
    }
    // The binomial model's AP is exact for the doubles (formed in extended
    // precision, not the report's double).
    const Rational exactAp = se * Rational(p) + q * (1 - Rational(p));
    return {BinomialPmf(c.sample, exactAp), BinomialPmf(c.sample, q)};
}

TEST_P(EveryModel, EachProbabilityAgainstExactRationals)
{
    const Case& c = GetParam();
    const InterpretInputs in = InputsOf(c);
    ASSERT_FALSE(CheckInputs(in)) << CheckInputs(in)->why;
    const Interpretation r = Interpret(in);
    const auto [infected, free] = ExactLaws(c);
    const int x = c.reactors, cut = c.cut == 0 ? x + 1 : c.cut;
    if (c.model == Model::Exact) {
        EXPECT_EQ(r.infected, c.infected);
    }
    EXPECT_TRUE(Near(r.pAtMostIfInfected, AtMostOf(infected, x))) << "P(R <= x | infected)";
    EXPECT_TRUE(Near(static_cast<double>(r.confidence), AtLeastOf(infected, x + 1))) << "confidence";
    EXPECT_TRUE(Near(r.pAtLeastIfFree, AtLeastOf(free, x))) << "P(R >= x | free)";
    EXPECT_EQ(r.cutPoint, cut);
    EXPECT_EQ(r.negative, x < cut);
    const Rational hse = AtLeastOf(infected, cut), hsp = AtMostOf(free, cut - 1);
    EXPECT_TRUE(Near(r.herdSensitivity, hse)) << "herd sensitivity";
    EXPECT_TRUE(Near(r.herdSpecificity, hsp)) << "herd specificity";
    EXPECT_EQ(r.shownFree, AtMostOf(infected, x) <= Rational(in.alpha));
    // Bayes' rule with the prior's double, the tails exact.
    const Rational pi(*in.priorFree);
    const Rational freeTerm = pi * (r.negative ? hsp : 1 - hsp);
    const Rational infectedTerm = (1 - pi) * (r.negative ? 1 - hse : hse);
    if (freeTerm + infectedTerm == 0) {
        EXPECT_TRUE(r.impossibleUnderPrior);
        EXPECT_FALSE(r.probabilityFree);
    } else {
        ASSERT_TRUE(r.probabilityFree);
        EXPECT_TRUE(Near(*r.probabilityFree, freeTerm / (freeTerm + infectedTerm))) << "probability free";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EveryModel, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- far tails

::testing::AssertionResult NearFloat(long double computed, const Float50& exact)
{
    if (exact > 0 && computed <= 0) return ::testing::AssertionFailure() << "0 where the exact value is " << exact;
    const Float50 relative = abs(Float50(static_cast<double>(computed)) - exact) / exact;
    if (relative <= kRelative) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << static_cast<double>(computed) << " against " << exact << " (relative "
                                         << relative << ")";
}

// P(Bin(n, p) <= x) in 50 digits: the terms from (1 - p)^n by their ratio.
Float50 BinomialAtMost50(int n, const Float50& p, int x)
{
    Float50 t = pow(1 - p, n), s = 0;
    for (int k = 0; k <= x; ++k) {
        s += t;
        t = t * (n - k) / (k + 1) * p / (1 - p);
    }
    return s;
}

// P(Hyp(N, D, n) <= x) in 50 digits, n <= N - D: from C(N - D, n) / C(N, n).
Float50 HypergeometricAtMost50(int N, int D, int n, int x)
{
    Float50 t = 1, s = 0;
    for (int i = 0; i < n; ++i) t = t * (N - D - i) / (N - i);
    for (int k = 0; k <= x; ++k) {
        s += t;
        t = t * Float50(D - k) * (n - k) / (Float50(k + 1) * (N - D - n + k + 1));
    }
    return s;
}

// P(R <= x) of the exact model in 50 digits, the sums in full.
Float50 MixtureAtMost50(int N, int d, int n, const Float50& se, const Float50& q, int x)
{
    Float50 h = 1, total = 0;  // h = P(Y = y) from y = 0 (n <= N - d)
    for (int i = 0; i < n; ++i) h = h * (N - d - i) / (N - i);
    for (int y = 0; y <= std::min(n, d); ++y) {
        Float50 inner = 0;
        Float50 a = pow(1 - se, y);  // P(Bin(y, se) = j)
        for (int j = 0; j <= std::min(x, y); ++j) {
            inner += a * BinomialAtMost50(n - y, q, x - j);
            a = a * (y - j) / (j + 1) * se / (1 - se);
        }
        total += h * inner;
        h = h * Float50(d - y) * (n - y) / (Float50(y + 1) * (N - d - n + y + 1));
    }
    return total;
}

// Tails of 1e-20 to 1e-200: relative to themselves, not to 1 (a row cut at a
// fixed share of its mass gives such a tail as 0 or with no correct digit).
TEST(FarTails, RelativeToThemselves)
{
    ReactorLaw binomial;
    binomial.kind = ReactorLaw::Kind::Binomial;
    binomial.n = 10000;
    binomial.p = 0.5L;
    const Float50 b = BinomialAtMost50(10000, Float50(0.5), 3500);
    ASSERT_LT(b, Float50(1e-190));
    EXPECT_TRUE(NearFloat(AtMost(binomial, 3500), b));
    EXPECT_TRUE(NearFloat(AtLeast(binomial, 6500), b));  // the same by symmetry

    ReactorLaw hyper;
    hyper.kind = ReactorLaw::Kind::Hypergeometric;
    hyper.herd = 100000;
    hyper.marked = 50000;
    hyper.n = 10000;
    const Float50 h = HypergeometricAtMost50(100000, 50000, 10000, 4000);
    ASSERT_LT(h, Float50(1e-80));
    EXPECT_TRUE(NearFloat(AtMost(hyper, 4000), h));

    ReactorLaw mixture;
    mixture.kind = ReactorLaw::Kind::Mixture;
    mixture.herd = 2000;
    mixture.marked = 200;
    mixture.n = 400;
    mixture.se = 0.9;
    mixture.sp = 0.99;
    for (int x : {0, 3, 12}) {
        const Float50 m = MixtureAtMost50(2000, 200, 400, Float50(0.9), 1 - Float50(0.99), x);
        if (x == 0) {
            ASSERT_LT(m, Float50(1e-15));
        }
        EXPECT_TRUE(NearFloat(AtMost(mixture, x), m)) << "x = " << x;
    }
}

// Near the bottom of the double range a tail is still formed, not taken for
// 0 (Chernoff's bound settles only what lies below it); the bound is a bound.
TEST(FarTails, AtTheEdgeOfTheDoubles)
{
    ReactorLaw binomial;
    binomial.kind = ReactorLaw::Kind::Binomial;
    binomial.n = 10000;
    binomial.p = 0.5L;
    for (int x : {3150, 3200}) {
        const Float50 b = BinomialAtMost50(10000, Float50(0.5), x);
        ASSERT_GT(b, Float50(1e-320));
        ASSERT_LT(b, Float50(1e-280));
        EXPECT_TRUE(NearFloat(AtMost(binomial, x), b)) << "x = " << x;
        EXPECT_GE(Float50(LogTailBound(binomial, x, true)), log(b));
    }
    EXPECT_EQ(AtMost(binomial, 3000), 0.0L);  // some 1e-357: its double is 0
    const Float50 m = MixtureAtMost50(2000, 200, 400, Float50(0.9), 1 - Float50(0.99), 3);
    ReactorLaw mixture{ReactorLaw::Kind::Mixture, 400, 0, 2000, 200, 0.9, 0.99, std::nullopt};
    EXPECT_GE(Float50(LogTailBound(mixture, 3, true)), log(m));
}

// The shared tails of the exact model (one piece of work for every count of
// infected animals) against the mixture in 50 digits: within their stated
// error at a coarse cutoff, and to the bound at a fine one (where
// that error is far below the value); counts
// from 1 to N - n (the reference's reach), x from none to nearly the sample,
// Sp 1 and Se near 1 - Sp.
TEST(SharedTails, AgainstTheMixtureForEveryCount)
{
    struct Tests {
        double se, sp;
    };
    const Tests tests[] = {{0.9, 0.99}, {0.95, 1.0}, {0.6, 0.7}};
    constexpr int kHerd = 200, kSample = 40;
    for (const Tests& t : tests) {
        for (int x : {0, 2, 9, 25, 39}) {
            const ReactorLaw law{ReactorLaw::Kind::Mixture, kSample, 0, kHerd, 0, t.se, t.sp, std::nullopt};
            AtMostByInfected coarse(law, x, 1e-9L), fine(law, x, 1e-40L);
            ASSERT_TRUE(coarse.Build());
            ASSERT_TRUE(fine.Build());
            for (int d : {1, 7, 30, 100, 160}) {
                const Float50 exact = MixtureAtMost50(kHerd, d, kSample, Float50(t.se), 1 - Float50(t.sp), x);
                const std::string what = "Se " + std::to_string(t.se) + " Sp " + std::to_string(t.sp) + " x " +
                                         std::to_string(x) + " d " + std::to_string(d);
                const Float50 bound = Float50(coarse.Error()) + Float50(kMixtureRounding) * exact;
                EXPECT_LE(abs(Float50(coarse.At(d)) - exact), bound) << what;
                if (exact > Float50(fine.Error()) * 1e15) {  // the error is absolute
                    EXPECT_TRUE(NearFloat(fine.At(d), exact)) << what;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- freedom prevalence

// The smallest d from which every larger count is shown free, by trying each.
std::optional<int> FreedomByEveryCount(const Case& base, double alpha)
{
    std::optional<int> from;
    for (int d = base.herd; d >= 1; --d) {
        Case c = base;
        c.infected = d;
        const std::string text = std::to_string(static_cast<double>(d) / base.herd);
        std::vector<Rational> infected;
        if (c.model == Model::Exact) {
            infected = MixturePmf(c.herd, d, c.sample, Rational(c.sens), 1 - Rational(c.spec));
        } else {
            const Rational ap(pravex::ApparentPrevalence(c.sens, c.spec, static_cast<double>(d) / base.herd));
            infected = HypergeometricPmf(c.herd, HalfEven(ap * c.herd), c.sample);
        }
        if (!(AtMostOf(infected, c.reactors) <= Rational(alpha))) break;
        from = d;
    }
    return from;
}

TEST(FreedomPrevalence, FiniteModelsAgainstEveryCount)
{
    const Case cases[] = {
        {"Falls", Model::Exact, 30, 10, 1, 0.9, 0.95, "0.1", 3, 0},
        {"FallsNoReactors", Model::Exact, 40, 8, 0, 0.8, 0.99, "0.1", 4, 0},
        {"Hypergeometric", Model::Hypergeometric, 40, 15, 1, 0.9, 0.95, "0.1", 0, 0},
        // Se below 1 - Sp: the probability rises with the count; the whole
        // herd infected decides (0.7^10 = 0.028 at x = 0, 0.85 at x = 4).
        {"RisesShown", Model::Exact, 30, 10, 0, 0.3, 0.6, "0.1", 3, 0},
        {"RisesNever", Model::Exact, 30, 10, 4, 0.3, 0.6, "0.1", 3, 0},
        {"NeverAtAll", Model::Exact, 30, 10, 6, 0.9, 0.95, "0.1", 3, 0},
    };
    for (const Case& c : cases) {
        const InterpretInputs in = InputsOf(c);
        const std::optional<int> d = FreedomByEveryCount(c, in.alpha);
        const Interpretation r = Interpret(in);
        ASSERT_EQ(r.freedomFromPrevalence.has_value(), d.has_value()) << c.name;
        if (d) {
            EXPECT_EQ(*r.freedomFromPrevalence, static_cast<double>(*d) / c.herd) << c.name;
        }
    }
}

// The progress told: one step more each time, never more done than the
// total foreseen, all done at the last, on one thread or three; and the
// answer the same bits as without it. A search (exact, binomial), one that
// ends at once (no freedom at any prevalence) and the far tails of a large
// herd at alpha 1e-300.
TEST(InterpretProgress, StepsCountUpToTheTotal)
{
    const Case cases[] = {
        {"Exact", Model::Exact, 100000, 3000, 40, 0.9, 0.99, "0.01", 1000, 0},
        {"Binomial", Model::Binomial, 0, 300, 2, 0.9, 0.99, "0.02", 0, 0},
        {"NeverAtAll", Model::Exact, 30, 10, 6, 0.9, 0.95, "0.1", 3, 0},
        {"FarTails", Model::Exact, 1000000, 10000, 5000, 0.6, 0.5, "0.3", 300000, 0},
    };
    for (const Case& c : cases) {
        for (const unsigned threads : {1u, 3u}) {
            InterpretInputs in = InputsOf(c);
            in.threads = threads;
            if (std::string(c.name) == "FarTails") in.alpha = 1e-300;
            std::mutex lock;
            std::vector<std::pair<std::int64_t, std::int64_t>> told;
            const Interpretation r = Interpret(in, [&](std::int64_t done, std::int64_t total) {
                const std::lock_guard<std::mutex> guard(lock);
                told.emplace_back(done, total);
            });
            ASSERT_GE(told.size(), 3u) << c.name;  // the search and the answer's two tails at least
            std::sort(told.begin(), told.end());
            for (std::size_t i = 0; i < told.size(); ++i) {
                EXPECT_EQ(told[i].first, static_cast<std::int64_t>(i) + 1) << c.name;
                EXPECT_LE(told[i].first, told[i].second) << c.name;
            }
            EXPECT_EQ(told.back().first, told.back().second) << c.name;
            const Interpretation alone = Interpret(in);
            EXPECT_EQ(InterpretCsv(in, r), InterpretCsv(in, alone)) << c.name;
        }
    }
}

// The same threads or none: the search's points differ, not its answer.
TEST(FreedomPrevalence, ThreadsDoNotChangeTheAnswer)
{
    // 40 reactors: more than a free herd's 30 on average, so some
    // infection must be there to show (d near 0.0035 N).
    InterpretInputs in = InputsOf({"Large", Model::Exact, 100000, 3000, 40, 0.9, 0.99, "0.01", 1000, 0});
    in.threads = 1;
    const auto one = Interpret(in).freedomFromPrevalence;
    in.threads = 3;
    EXPECT_EQ(Interpret(in).freedomFromPrevalence, one);
    ASSERT_TRUE(one);
    // It is the smallest count shown free: the one below is not.
    const ReactorLaw at = {ReactorLaw::Kind::Mixture, 3000, 0, 100000, static_cast<int>(std::lround(*one * 100000)), 0.9, 0.99, std::nullopt};
    ReactorLaw below = at;
    --below.marked;
    EXPECT_GT(below.marked, 100);
    EXPECT_LE(AtMost(at, 40), 0.05L);
    EXPECT_GT(AtMost(below, 40), 0.05L);
}

// Binomial: within 1e-9 above the infimum; 0 when every prevalence qualifies.
TEST(FreedomPrevalence, BinomialToTheGrid)
{
    InterpretInputs in = InputsOf({"Binomial", Model::Binomial, 0, 40, 1, 0.9, 0.95, "0.1", 0, 0});
    const Interpretation r = Interpret(in);
    ASSERT_TRUE(r.freedomFromPrevalence);
    const double f = *r.freedomFromPrevalence;
    const auto value = [&](double p) {
        return AtMostOf(BinomialPmf(40, Rational(pravex::ApparentPrevalence(0.9, 0.95, p))), 1);
    };
    EXPECT_LE(value(f), Rational(0.05));
    EXPECT_GT(value(f - 1e-9), Rational(0.05));

    // Spec 1 and x = 0: any infection shows, so every prevalence above 0 is
    // shown free only in the limit; at 40 animals P(0 | p) = (1 - 0.9 p)^40.
    in.spec = 1;
    in.reactors = 1;
    in.sample = 1;
    EXPECT_FALSE(Interpret(in).freedomFromPrevalence);  // one animal with one reactor: never
    in = InputsOf({"Rises", Model::Binomial, 0, 10, 0, 0.3, 0.6, "0.1", 0, 0});
    EXPECT_EQ(Interpret(in).freedomFromPrevalence, 0.0);  // P(0) <= 0.6^10 = 0.006 everywhere
}

// The chart's points within 1e-9 of the mixture in 50 digits, alone and
// with the answer (which shares the search's work with them), and the answer
// with the chart is Interpret's.
TEST(Chart, PointsAgainstTheMixtureAndTheSameAnswer)
{
    constexpr int kHerd = 1000, kSample = 200, kPoints = 20;
    for (int x : {0, 6, 20}) {
        InterpretInputs in = InputsOf({"Chart", Model::Exact, kHerd, kSample, x, 0.9, 0.99, "0.05", 50, 0});
        in.threads = 2;
        const Interpretation alone = Interpret(in);
        const AnswerAndCurve both = InterpretAndCurve(in, [](const Interpretation&) { return 0.5; }, kPoints);
        EXPECT_EQ(both.answer.pAtMostIfInfected, alone.pAtMostIfInfected);
        EXPECT_EQ(both.answer.herdSensitivity, alone.herdSensitivity);
        EXPECT_EQ(both.answer.freedomFromPrevalence, alone.freedomFromPrevalence);
        const std::vector<CurvePoint> curve = AtMostCurve(in, 0.5, kPoints);
        ASSERT_EQ(curve.size(), std::size_t{kPoints});
        ASSERT_EQ(both.curve.size(), std::size_t{kPoints});
        for (int i = 0; i < kPoints; ++i) {
            const int d = static_cast<int>(std::lround(curve[i].prevalence * kHerd));
            EXPECT_EQ(both.curve[i].prevalence, curve[i].prevalence);
            const Float50 exact = MixtureAtMost50(kHerd, d, kSample, Float50(0.9), 1 - Float50(0.99), x);
            EXPECT_LE(abs(Float50(curve[i].atMost) - exact), Float50(1e-9)) << "x " << x << " d " << d;
            EXPECT_LE(abs(Float50(both.curve[i].atMost) - exact), Float50(1e-9)) << "x " << x << " d " << d;
        }
    }
}

// A window's run stops at its cancel flag: set before the run (the search
// looks at it each round), or while the run is between the answer and its
// chart (set here by the chart's top, which is asked then), it ends with
// InterpretCancelled; a flag never set changes nothing.
TEST(Chart, CancelFlagStopsTheRun)
{
    for (Model model : {Model::Binomial, Model::Hypergeometric, Model::Exact}) {
        InterpretInputs in = InputsOf({"Cancel", model, 1000, 200, 6, 0.9, 0.99, "0.05", 50, 0});
        const auto top = [](const Interpretation&) { return 0.5; };
        const AnswerAndCurve plain = InterpretAndCurve(in, top, 20);
        std::atomic<bool> cancel{false};
        in.cancel = &cancel;
        const AnswerAndCurve unset = InterpretAndCurve(in, top, 20);
        EXPECT_EQ(unset.answer.freedomFromPrevalence, plain.answer.freedomFromPrevalence);
        ASSERT_EQ(unset.curve.size(), plain.curve.size());
        for (std::size_t i = 0; i < plain.curve.size(); ++i) EXPECT_EQ(unset.curve[i].atMost, plain.curve[i].atMost);
        cancel = true;
        EXPECT_THROW(InterpretAndCurve(in, top, 20), InterpretCancelled) << ModelName(model);
        cancel = false;
        const auto cancelling = [&cancel](const Interpretation&) {
            cancel = true;
            return 0.5;
        };
        EXPECT_THROW(InterpretAndCurve(in, cancelling, 20), InterpretCancelled) << ModelName(model);
    }
}

// ---------------------------------------------------------------- Bayes and rounds

TEST(Bayes, ImpossibleUnderThePrior)
{
    // A positive reading of a herd that is surely free, by a test that never
    // errs: both terms 0.
    EXPECT_FALSE(ProbabilityFree(1, false, 0.7L, 0.3L, 1, 0));
    EXPECT_FALSE(ProbabilityFree(0, true, 1, 0, 0.9L, 0.1L));
    InterpretInputs in = InputsOf({"Positive", Model::Binomial, 0, 10, 2, 0.9, 1, "0.1", 0, 1});
    in.priorFree = 1;
    const Interpretation r = Interpret(in);
    EXPECT_TRUE(r.impossibleUnderPrior);
    EXPECT_FALSE(r.probabilityFree);
    EXPECT_NE(InterpretParagraph(in, r).find("impossible under the prior"), std::string::npos);
    EXPECT_NE(InterpretCsv(in, r).find(",1,\n"), std::string::npos) << InterpretCsv(in, r);
}

TEST(Rounds, RecurrenceAgainstRationals)
{
    const std::vector<Round> rounds = {{0.9, 1}, {0.8, 0.95}, {0.95, 0.99}, {0.6, 0.5}};
    const double pi = 0.5, q = 0.01;
    const std::vector<RoundRow> rows = Rounds(pi, q, rounds);
    ASSERT_EQ(rows.size(), rounds.size());
    Rational prior(pi);
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        const Rational hse(rounds[i].herdSensitivity), hsp(rounds[i].herdSpecificity);
        const Rational post = prior * hsp / (prior * hsp + (1 - prior) * (1 - hse));
        EXPECT_EQ(rows[i].round, static_cast<int>(i) + 1);
        ASSERT_TRUE(rows[i].priorFree && rows[i].probabilityFree);
        EXPECT_TRUE(Near(*rows[i].priorFree, prior)) << "round " << i + 1;
        EXPECT_TRUE(Near(*rows[i].probabilityFree, post)) << "round " << i + 1;
        prior = post * (1 - Rational(q));
    }
    EXPECT_EQ(*rows[0].priorFree, pi);  // round 1 is not discounted
    // A round impossible under its prior ends the chain.
    const auto dead = Rounds(0, 0, {{1, 0.9}, {0.9, 0.9}});
    EXPECT_FALSE(dead[0].probabilityFree);
    EXPECT_FALSE(dead[1].priorFree);
}

TEST(RoundsFile, QuotedFieldsAndErrors)
{
    const std::string text = "\"note, first\",herd_specificity,\"herd_sensitivity\"\r\n"
                             "\"a, \"\"b\"\"\", 0.95 ,0.9\r\n"
                             "\n"
                             "\"two\nlines\",1,\"0.8\"\n";
    const std::vector<Round> rounds = ParseRounds(text);
    ASSERT_EQ(rounds.size(), 2u);
    EXPECT_EQ(rounds[0].herdSensitivity, 0.9);
    EXPECT_EQ(rounds[0].herdSpecificity, 0.95);
    EXPECT_EQ(rounds[1].herdSensitivity, 0.8);
    EXPECT_EQ(rounds[1].herdSpecificity, 1.0);
    const auto fields = pravex::csv::ParseCsv("\"a, \"\"b\"\"\",c\n");
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].fields, (std::vector<std::string>{"a, \"b\"", "c"}));

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"herd_sensitivity,herd_specificity\n0.9,0.95\n0.9,1.5\n",
         "line 3, column herd_specificity: 1.5 is not a probability (0 to 1)"},
        {"herd_sensitivity,x\n0.9,0.95\n", "line 1: no column herd_specificity"},
        {"herd_specificity,herd_sensitivity\n0.9\n", "line 2, column herd_sensitivity: missing"},
        {"herd_sensitivity,herd_specificity\n\"0,9\",0.95\n", "line 2, column herd_sensitivity: \"0,9\" is not a number"},
        {"herd_sensitivity,herd_specificity\n-0.1,0.95\n", "line 2, column herd_sensitivity: -0.1 is not a probability (0 to 1)"},
        {"herd_sensitivity,herd_specificity\n\"0.9,0.95\n", "line 2: a quote is not closed"},
    };
    for (const auto& b : bad) {
        try {
            ParseRounds(b.text);
            ADD_FAILURE() << "accepted: " << b.text;
        } catch (const RoundsFileError& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
}

// What the shared CSV reader changed: a spreadsheet's byte-order mark, odd
// bytes shown in the message instead of cutting it, the rounds bounded.
TEST(RoundsFile, MarkOddBytesAndBound)
{
    const std::vector<Round> marked = ParseRounds("\xEF\xBB\xBFherd_sensitivity,herd_specificity\r\n0.9,0.95\r\n");
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].herdSensitivity, 0.9);
    const pravex::csv::Limits two{2, 64, "records"};
    const struct {
        std::string text;
        pravex::csv::Limits limits;
        const char* message;
    } bad[] = {
        {std::string("herd_sensitivity,herd_specificity\n0.9\0\x31,0.95\n", 45), {},
         "line 2, column herd_sensitivity: \"0.9\\01\" is not a number"},
        {"herd_sensitivity,herd_specificity\n0.9,0.9\r5\n", {},
         "line 2, column herd_specificity: \"0.9\\r5\" is not a number"},
        {"herd_sensitivity,herd_specificity,note\n0.9,0.9,\"two\nlines\"\n0.9,x,\n", {},
         "line 4, column herd_specificity: \"x\" is not a number"},
        {"herd_sensitivity,herd_specificity\n1,1\n1,1\n1,1\n", two, "line 4: more than 2 rounds"},
        {"herd_sensitivity,herd_specificity\n" + std::string(65, '1') + "\n", two, "line 2: longer than 64 bytes"},
    };
    for (const auto& b : bad) {
        try {
            ParseRounds(b.text, b.limits);
            ADD_FAILURE() << "accepted: " << b.text;
        } catch (const RoundsFileError& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
    EXPECT_EQ(ParseRounds("herd_sensitivity,herd_specificity\n1,1\n1,1\n", two).size(), 2u);
}

// ---------------------------------------------------------------- texts

// A value just above alpha whose four decimals equal alpha shows the next
// four-decimal value: the text never says "0.0300, above alpha 0.03".
TEST(Texts, ShownValueKeepsToTheDecision)
{
    InterpretInputs in = InputsOf({"Binomial", Model::Binomial, 0, 40, 1, 0.9, 0.95, "0.1", 0, 0});
    const double p = Interpret(in).pAtMostIfInfected;
    in.alpha = std::floor(p * 1e4) / 1e4;  // p cuts to alpha, yet is above it
    ASSERT_GT(p, in.alpha);
    const Interpretation r = Interpret(in);
    EXPECT_FALSE(r.shownFree);
    char expected[64];
    std::snprintf(expected, sizeof expected, "infected is %.4f, above alpha", in.alpha + 1e-4);
    std::string flat = InterpretParagraph(in, r);
    EXPECT_NE(flat.find(expected), std::string::npos) << flat;
    EXPECT_NE(flat.find("is not shown free"), std::string::npos) << flat;
}

// Cut by the decimals that read back: the double 0.95 lies below 0.95 and
// would cut to 0.9499.
TEST(Texts, RoundsTableCutsTheDecimals)
{
    const std::string text = RoundsText(Rounds(0.5, 0, {{0.95, 0.98}, {1, 0.2}}));
    EXPECT_NE(text.find("    1      0.5000            0.9500            0.9800"), std::string::npos) << text;
    EXPECT_NE(text.find("    2      0."), std::string::npos) << text;
    EXPECT_NE(text.find("1.0000            0.2000"), std::string::npos) << text;
}

// The texts are the same under a locale that writes a decimal comma.
TEST(Texts, SameUnderACommaLocale)
{
    InterpretInputs in = InputsOf({"Binomial", Model::Binomial, 0, 40, 1, 0.9, 0.95, "0.1", 0, 0});
    const double p = Interpret(in).pAtMostIfInfected;
    in.alpha = std::floor(p * 1e4) / 1e4;
    const Interpretation r = Interpret(in);
    const std::string paragraph = InterpretParagraph(in, r), csv = InterpretCsv(in, r);
    pravex::testsupport::InCommaDecimalLocale comma;
    ASSERT_TRUE(comma.Active()) << pravex::testsupport::kCommaDecimalMissing;
    EXPECT_EQ(InterpretParagraph(in, r), paragraph);
    EXPECT_EQ(InterpretCsv(in, r), csv);
}

TEST(Texts, CsvRowFieldsAndEmptyOnes)
{
    InterpretInputs in = InputsOf({"Exact", Model::Exact, 40, 12, 1, 0.9, 0.95, "0.1", 4, 0});
    in.priorFree.reset();
    const Interpretation r = Interpret(in);
    const std::string csv = InterpretCsv(in, r);
    const std::string header = "model,herd,sample_size,reactors,infected,p_at_most_if_infected,p_at_least_if_free,"
                               "freedom_from_prevalence,cut_point,herd_sensitivity,herd_specificity,prior_free,"
                               "probability_free\n";
    ASSERT_EQ(csv.substr(0, header.size()), header);
    const std::string row = csv.substr(header.size());
    EXPECT_EQ(row.substr(0, 18), "exact,40,12,1,4,0.");
    EXPECT_EQ(row.substr(row.size() - 3), ",,\n");  // no prior: both empty
    // Every number reads back as its double.
    const auto fieldsOf = [](const std::string& line) { return pravex::csv::ParseCsv(line)[0].fields; };
    const auto f = fieldsOf(row);
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(std::stod(f[5]), r.pAtMostIfInfected);
    EXPECT_EQ(std::stod(f[9]), r.herdSensitivity);
    in.model = Model::Binomial;
    EXPECT_EQ(fieldsOf(InterpretCsv(in, Interpret(in)).substr(header.size()))[1], "");  // no herd
    EXPECT_EQ(fieldsOf(InterpretCsv(in, Interpret(in)).substr(header.size()))[4], "");  // no d
}

}  // namespace
