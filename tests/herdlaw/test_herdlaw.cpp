// The exact model's law of reactors, one table of cases through every form
// of it the tools use, each held to the bound stated beside its code.
//
// A herd of N holds d infected; a sample of n holds Y ~ Hyp(N, d, n) of
// them; the reactors are X = Bin(Y, Se) + Bin(n - Y, 1 - Sp);
//   HSe(n, c) = P(X >= c),  HSp(n, c) = P(Bin(n, 1 - Sp) < c) (a free herd).
// The expected values are exact rationals summed here from that definition
// (cpp_rational), for Se and Sp read two ways: as the doubles' exact binary
// values, which every long double path takes (the evaluator, the survey's
// herd test and sums, interpret's tails, both mixtures), and as the decimals
// typed, which the 50-digit tie-breaking sums take (DecimalOf).
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_bin_float.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "design/decide.h"
#include "design/design.h"
#include "design/evaluator.h"
#include "design/runs.h"
#include "interpret/reactortails.h"
#include "survey/survey.h"
#include "tails/reactors.h"
#include "tails/tails.h"

namespace pravex {
namespace {

using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;
// Comparisons are made in 100 digits: the rationals' rounding there is far
// below every bound held.
using F100 = boost::multiprecision::cpp_bin_float_100;
using design::Precise50;

struct Case {
    std::int32_t N, d, n;
    const char* se;  // as typed
    const char* sp;
    std::int32_t c;
    const char* what;
};

// Small and medium herds; d from 1 to N; n up to N; Se and Sp at 0, 1, 0.5
// and ordinary values; c at 0, 1, a middle value, n and n + 1; Se <= 1 - Sp;
// far tails on both sides of the mixture.
const Case kCases[] = {
    {10, 1, 1, "0.9", "0.99", 1, "one animal of ten, the one infected"},
    {10, 10, 10, "0.9", "0.99", 10, "every animal infected and sampled, c = n"},
    {10, 3, 5, "0.5", "0.5", 3, "Se = 1 - Sp = 0.5: reactors do not depend on Y"},
    {20, 5, 10, "1", "1", 1, "a perfect test: HSe = P(Y >= 1)"},
    {20, 5, 10, "0", "1", 1, "Se 0, Sp 1: no reactor ever, HSe = 0"},
    {20, 5, 10, "0.8", "0", 10, "Sp 0: every free animal reacts, c = n"},
    {20, 4, 12, "0.3", "0.6", 4, "Se below 1 - Sp"},
    {20, 20, 15, "0.9", "0.98", 0, "c = 0: certain"},
    {20, 7, 15, "0.9", "0.98", 16, "c = n + 1: impossible"},
    {50, 10, 30, "0.85", "0.97", 5, "medium herd, middle cut-point"},
    {50, 25, 40, "0.95", "0.999", 20, "half infected, c at the middle"},
    {60, 30, 40, "0.8", "0.95", 30, "upper side of the bulk"},
    {200, 2, 100, "0.9", "0.99", 60, "far upper tail (some 1e-85)"},
    {100, 1, 50, "0.1", "0.2", 1, "Se below 1 - Sp, c = 1"},
    {40, 39, 40, "0.6", "0.7", 25, "whole herd sampled: Y = d exactly"},
    {30, 15, 20, "1", "0.5", 12, "Se 1, Sp 0.5"},
    {25, 5, 25, "0.7", "0.9", 2, "n = N, low cut-point"},
    {100, 50, 60, "0.999", "0.95", 59, "far upper tail with a wide span of Y"},
    {100, 10, 60, "0.9", "0.999", 2, "HSe near 1: a far lower tail 1 - HSe"},
    // A few infected in a large sample and a cut-point between them and the
    // free animals' reactors: where the search estimates over a band.
    {200, 10, 100, "0.9", "0.8", 30, "few infected, c above them"},
    {120, 6, 80, "0.7", "0.9", 10, "few infected, c just above them"},
};

// ---- exact sums -----------------------------------------------------------

// The exact binary value of a double or long double (x >= 0).
cpp_rational ExactOf(long double x)
{
    int e = 0;
    const long double m = std::frexp(x, &e);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
    e -= 64;
    const cpp_int m2 = mantissa;
    if (e >= 0) return cpp_rational(m2 << e);
    return cpp_rational(m2, cpp_int(1) << -e);
}

// The decimal as typed ("0.999" is 999/1000).
cpp_rational DecimalRational(const std::string& text)
{
    cpp_int digits = 0, scale = 1;
    bool fraction = false;
    for (const char ch : text) {
        if (ch == '.') {
            fraction = true;
            continue;
        }
        digits = digits * 10 + (ch - '0');
        if (fraction) scale *= 10;
    }
    return cpp_rational(digits, scale);
}

cpp_int Choose(std::int32_t n, std::int32_t k)
{
    if (k < 0 || k > n) return 0;
    cpp_int r = 1;
    for (std::int32_t i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
}

// P(Bin(m, p) = k), k = 0 .. m, with q = 1 - p.
std::vector<cpp_rational> BinomialRow(std::int32_t m, const cpp_rational& p)
{
    const cpp_rational q = 1 - p;
    std::vector<cpp_rational> pp(static_cast<std::size_t>(m + 1), cpp_rational(1)), qq = pp, row;
    for (std::int32_t k = 1; k <= m; ++k) {
        pp[static_cast<std::size_t>(k)] = pp[static_cast<std::size_t>(k - 1)] * p;
        qq[static_cast<std::size_t>(k)] = qq[static_cast<std::size_t>(k - 1)] * q;
    }
    for (std::int32_t k = 0; k <= m; ++k)
        row.push_back(cpp_rational(Choose(m, k)) * pp[static_cast<std::size_t>(k)] *
                      qq[static_cast<std::size_t>(m - k)]);
    return row;
}

// P(Bin(m, q) >= t) for t = 0 .. m + 1.
std::vector<cpp_rational> UpperTails(std::int32_t m, const cpp_rational& q)
{
    const std::vector<cpp_rational> row = BinomialRow(m, q);
    std::vector<cpp_rational> upper(static_cast<std::size_t>(m + 2), cpp_rational(0));
    for (std::int32_t t = m; t >= 0; --t)
        upper[static_cast<std::size_t>(t)] = upper[static_cast<std::size_t>(t + 1)] + row[static_cast<std::size_t>(t)];
    return upper;
}

struct Exact {
    cpp_rational hse, hsp, missHsp;  // missHsp = P(Bin(n, q) >= c)
};

// The definition, term by term.
Exact ExactLaw(const Case& k, const cpp_rational& se, const cpp_rational& sp)
{
    const cpp_rational q = 1 - sp;
    const std::int32_t N = k.N, d = k.d, n = k.n, c = k.c;
    std::map<std::int32_t, std::vector<cpp_rational>> free;
    const auto freeUpper = [&](std::int32_t m, std::int32_t t) -> cpp_rational {
        if (t <= 0) return 1;
        if (t > m) return 0;
        auto it = free.find(m);
        if (it == free.end()) it = free.emplace(m, UpperTails(m, q)).first;
        return it->second[static_cast<std::size_t>(t)];
    };
    Exact e;
    const cpp_int all = Choose(N, n);
    for (std::int32_t y = std::max(0, n - (N - d)); y <= std::min(n, d); ++y) {
        const cpp_rational weight(Choose(d, y) * Choose(N - d, n - y), all);
        const std::vector<cpp_rational> infected = BinomialRow(y, se);
        cpp_rational inner = 0;
        for (std::int32_t j = 0; j <= y; ++j) inner += infected[static_cast<std::size_t>(j)] * freeUpper(n - y, c - j);
        e.hse += weight * inner;
    }
    e.missHsp = freeUpper(n, c);
    e.hsp = 1 - e.missHsp;
    return e;
}

struct Expected {
    double se = 0, sp = 0;
    Exact binary;   // Se, Sp as the doubles' exact values
    Exact decimal;  // Se, Sp as typed
};

const std::vector<Expected>& Table()
{
    static const std::vector<Expected> table = [] {
        std::vector<Expected> t;
        for (const Case& k : kCases) {
            Expected e;
            e.se = std::stod(k.se);
            e.sp = std::stod(k.sp);
            e.binary = ExactLaw(k, ExactOf(e.se), ExactOf(e.sp));
            e.decimal = ExactLaw(k, DecimalRational(k.se), DecimalRational(k.sp));
            t.push_back(e);
        }
        return t;
    }();
    return table;
}

// ---- bounds ---------------------------------------------------------------

struct Bound {
    long double relative = 0;
    long double absolute = 0;
};

F100 ToF100(const cpp_rational& r) { return F100(numerator(r)) / F100(denominator(r)); }

::testing::AssertionResult Within(const F100& got, const cpp_rational& exact, const Bound& bound)
{
    const F100 e = ToF100(exact);
    const F100 diff = abs(got - e);
    const F100 allowed = F100(bound.relative) * e + F100(bound.absolute);
    if (diff <= allowed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.str(25) << ", exact " << e.str(25) << ", off by "
                                         << diff.str(6) << ", allowed " << allowed.str(6);
}

::testing::AssertionResult Within(long double got, const cpp_rational& exact, const Bound& bound)
{
    return Within(F100(got), exact, bound);
}

constexpr long double kUnit = std::numeric_limits<long double>::epsilon() / 2;  // 2^-64
const long double kCutoff = TailCutoff<long double>();
// A double's own rounding of a long double value, relative.
constexpr long double kDoubleUnit = std::numeric_limits<double>::epsilon() / 2;

std::string Trace(const Case& k)
{
    char text[200];
    std::snprintf(text, sizeof text, "N %d d %d n %d Se %s Sp %s c %d: %s", k.N, k.d, k.n, k.se, k.sp, k.c,
                  k.what);
    return text;
}

design::DesignInputs InputsOf(const Case& k, const Expected& e)
{
    design::DesignInputs in;
    in.model = design::Model::Exact;
    in.sens = e.se;
    in.spec = e.sp;
    in.herd = k.N;
    in.prevalence = static_cast<double>(k.d) / k.N;
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", in.prevalence);  // d / N is a short decimal in every case
    in.prevalenceText = text;
    return in;
}

// The single-row tails (HSp, 1 - HSp): (7 w + 1) u relative plus 2 kCutoff
// (tails.h), w at most n + 1.
Bound RowBound(const Case& k) { return {(7.0L * (k.n + 1) + 1) * kUnit, 2 * kCutoff}; }

// ExactMixture: (7 w + 6 s + 2) u relative plus (4 + 2 s) kCutoff + drop
// absolute (tails.h), w and s at most n + 1.
Bound MixtureBound(const Case& k, long double cutoff, long double drop)
{
    const long double w = k.n + 1, s = k.n + 1;
    return {(7 * w + 6 * s + 2) * kUnit, (4 + 2 * s) * cutoff + drop};
}

// ReactorMixture: ((7 w + 8 wA + 7 wB) + 6 s + 6) u relative plus (s + 4)
// kCutoff absolute (reactors.h): w <= n + 1, wA <= d + 1, wB <= N - d + 1,
// s <= N + 1.
Bound ReactorBound(const Case& k)
{
    const long double w = k.n + 1, wa = k.d + 1, wb = k.N - k.d + 1, s = k.N + 1;
    return {(7 * w + 8 * wa + 7 * wb + 6 * s + 6) * kUnit, (s + 4) * kCutoff};
}

// The evaluator's HSe is one mixture or the other, as it costs less: the
// looser of the two stated bounds.
Bound EvaluatorHseBound(const Case& k)
{
    const Bound a = MixtureBound(k, kCutoff, 0), b = ReactorBound(k);
    return {std::max(a.relative, b.relative), std::max(a.absolute, b.absolute)};
}

Bound Widened(Bound b, long double relative) { return {b.relative + relative, b.absolute}; }

// ---- the implementations --------------------------------------------------

TEST(HerdLaw, ExactSumsAreProbabilities)
{
    // The rationals themselves: HSe and HSp in [0, 1], and the closed forms
    // the table's notes name.
    const auto& table = Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& k = kCases[i];
        SCOPED_TRACE(Trace(k));
        for (const Exact* e : {&table[i].binary, &table[i].decimal}) {
            EXPECT_GE(e->hse, 0);
            EXPECT_LE(e->hse, 1);
            EXPECT_GE(e->hsp, 0);
            EXPECT_LE(e->hsp, 1);
        }
    }
    // Perfect test: P(Y >= 1) = 1 - C(15, 10) / C(20, 10) = 1 - 3003/184756.
    EXPECT_EQ(table[3].binary.hse, 1 - cpp_rational(3003, 184756));
    EXPECT_EQ(table[4].binary.hse, 0);  // Se 0, Sp 1
    EXPECT_EQ(table[7].binary.hse, 1);  // c = 0
    EXPECT_EQ(table[8].binary.hse, 0);  // c = n + 1
    // Se = 1 - Sp = 1/2: X ~ Bin(5, 1/2), P(X >= 3) = 1/2 by symmetry.
    EXPECT_EQ(table[2].binary.hse, cpp_rational(1, 2));
    // Y = 39 exactly, one free animal: P(Bin(39, 0.6) + Bin(1, 0.3) >= 25).
    // 0.3 is not a double: the binary and decimal sums differ.
    EXPECT_NE(table[14].binary.hse, table[14].decimal.hse);
}

TEST(HerdLaw, DesignEvaluatorReadsTheDoubles)
{
    const auto& table = Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& k = kCases[i];
        const Expected& e = table[i];
        SCOPED_TRACE(Trace(k));
        const design::DesignInputs in = InputsOf(k, e);
        ASSERT_EQ(design::FiguresOf(in).infected, k.d);
        const design::DesignEvaluator ev(in);
        // Se and 1 - Sp as the sums read them: the doubles' exact values.
        EXPECT_EQ(ExactOf(ev.Se()), ExactOf(e.se));
        EXPECT_EQ(ExactOf(ev.FalsePositive()), 1 - ExactOf(e.sp));
        EXPECT_TRUE(Within(ev.Hse(k.n, k.c), e.binary.hse, EvaluatorHseBound(k))) << "HSe";
        EXPECT_TRUE(Within(ev.Hsp(k.n, k.c), e.binary.hsp, RowBound(k))) << "HSp";
        EXPECT_TRUE(Within(ev.MissHsp(k.n, k.c), e.binary.missHsp, RowBound(k))) << "1 - HSp";
        // The free herd's row as the survey's least-cost search reads it.
        PmfRow<long double> row;
        ev.Row(design::DesignEvaluator::Herd::Free, k.n, row);
        EXPECT_TRUE(Within(row.Lower(k.c - 1), e.binary.hsp, RowBound(k))) << "free row, HSp";
        EXPECT_TRUE(Within(row.Upper(k.c), e.binary.missHsp, RowBound(k))) << "free row, 1 - HSp";
        // The doubles the table and the charts show.
        const design::HerdProbabilities shown = design::EvaluateDesign(in, k.n, k.c);
        EXPECT_TRUE(Within(shown.hsens, e.binary.hse, Widened(EvaluatorHseBound(k), kDoubleUnit))) << "HSe shown";
        EXPECT_TRUE(Within(shown.hspec, e.binary.hsp, Widened(RowBound(k), kDoubleUnit))) << "HSp shown";
    }
}

TEST(HerdLaw, CarriedFreeTailWithinItsError)
{
    // The search carries HSp = P(Bin(n, q) <= c - 1) from a row a few sizes
    // and cut-points back, each step's error counted into Error().
    const auto& table = Table();
    int carried = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& k = kCases[i];
        const Expected& e = table[i];
        if (k.c < 1 || k.c > k.n) continue;
        SCOPED_TRACE(Trace(k));
        const design::DesignEvaluator ev(InputsOf(k, e));
        design::CarriedTail free(ev, design::DesignEvaluator::Herd::Free);
        const std::int32_t n0 = std::max(1, k.n - 5), k0 = std::max(0, std::min(k.c - 1, n0) - 3);
        if (!free.Anchor(n0, k0)) continue;
        while (free.n() < k.n) free.NextSize();
        while (free.k() < k.c - 1) free.NextCut();
        if (!free.Valid()) continue;
        ++carried;
        EXPECT_TRUE(Within(free.Lower(), e.binary.hsp, {0, free.Error()}));
    }
    EXPECT_GT(carried, 5);
}

TEST(HerdLaw, SurveyHerdTestFromTails)
{
    // The survey's herd test (plans and registers) carries EvaluateTails'
    // long doubles, and its doubles rounded from them.
    const auto& table = Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& k = kCases[i];
        const Expected& e = table[i];
        SCOPED_TRACE(Trace(k));
        const survey::HerdTest t = survey::HerdTest::FromTails(design::EvaluateTails(InputsOf(k, e), k.n, k.c));
        EXPECT_TRUE(Within(t.sens, e.binary.hse, EvaluatorHseBound(k))) << "HSe";
        EXPECT_TRUE(Within(t.spec, e.binary.hsp, RowBound(k))) << "HSp";
        EXPECT_TRUE(Within(t.falsePositive, e.binary.missHsp, RowBound(k))) << "1 - HSp";
        EXPECT_TRUE(Within(t.hsens, e.binary.hse, Widened(EvaluatorHseBound(k), kDoubleUnit))) << "HSe shown";
        EXPECT_TRUE(Within(t.hspec, e.binary.hsp, Widened(RowBound(k), kDoubleUnit))) << "HSp shown";
    }
}

TEST(HerdLaw, SurveySumsOverHerds)
{
    // The survey's SSe and SSp are the same law one level up: H = N herds,
    // D = d infected, m = n sampled, herd test HSe = Se, HSp = Sp (the typed
    // two-double herd test reads its doubles as exact), cut-point k = c >= 1.
    // Within kSurveyBound relative, and the double's rounding.
    const auto& table = Table();
    int checked = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& k = kCases[i];
        const Expected& e = table[i];
        if (k.c < 1) continue;  // the sums take k >= 1
        SCOPED_TRACE(Trace(k));
        const survey::SurveyRow row =
            survey::EvaluateSurvey({k.N, k.d}, survey::HerdTest(e.se, e.sp), k.n, k.c);
        const Bound bound{survey::kSurveyBound + kDoubleUnit, 0};
        EXPECT_TRUE(Within(row.sens, e.binary.hse, bound)) << "SSe";
        EXPECT_TRUE(Within(row.spec, e.binary.hsp, bound)) << "SSp";
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(std::size(kCases)) - 1);
}

interpret::ReactorLaw MixtureLaw(const Case& k, const Expected& e)
{
    interpret::ReactorLaw law;
    law.kind = interpret::ReactorLaw::Kind::Mixture;
    law.n = k.n;
    law.herd = k.N;
    law.marked = k.d;
    law.se = e.se;
    law.sp = e.sp;
    return law;
}

TEST(HerdLaw, InterpretTailsRelativeToThemselves)
{
    // Interpret's tails read Se and 1 - Sp as the doubles' exact values and
    // are within kTailBoundTo10000 relative of themselves, small or not.
    const auto& table = Table();
    const Bound bound{interpret::kTailBoundTo10000, 0};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& k = kCases[i];
        const Expected& e = table[i];
        SCOPED_TRACE(Trace(k));
        const interpret::ReactorLaw law = MixtureLaw(k, e);
        EXPECT_TRUE(Within(interpret::AtLeast(law, k.c), e.binary.hse, bound)) << "P(R >= c)";
        EXPECT_TRUE(Within(interpret::AtMost(law, k.c - 1), 1 - e.binary.hse, bound)) << "P(R <= c - 1)";
        interpret::ReactorLaw free;
        free.kind = interpret::ReactorLaw::Kind::Binomial;
        free.n = k.n;
        free.p = 1.0L - e.sp;
        free.q = static_cast<long double>(e.sp);
        EXPECT_TRUE(Within(interpret::AtMost(free, k.c - 1), e.binary.hsp, bound)) << "free herd P(R <= c - 1)";
        EXPECT_TRUE(Within(interpret::AtLeast(free, k.c), e.binary.missHsp, bound)) << "free herd P(R >= c)";
    }
}

TEST(HerdLaw, InterpretSharedOverInfectedCounts)
{
    // P(R <= x | d) from the work shared by every d: within Error() absolute
    // plus kMixtureRounding relative, where Build succeeds.
    const auto& table = Table();
    int built = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& k = kCases[i];
        const Expected& e = table[i];
        if (k.c < 1 || k.c > k.n) continue;  // 0 <= x < n
        SCOPED_TRACE(Trace(k));
        for (const long double cutoff : {1e-20L, 1e-40L}) {
            interpret::AtMostByInfected shared(MixtureLaw(k, e), k.c - 1, cutoff);
            if (!shared.Build()) continue;
            ++built;
            EXPECT_TRUE(Within(shared.At(k.d), 1 - e.binary.hse, {interpret::kMixtureRounding, shared.Error()}))
                << "cutoff " << static_cast<double>(cutoff);
        }
    }
    EXPECT_GT(built, 10);
}

TEST(HerdLaw, ExactMixtureWholeWindowAndBand)
{
    // One mixture kept across the cases, as each thread keeps its own.
    struct Setting {
        long double cutoff, drop;
    };
    const Setting settings[] = {{kCutoff, 0}, {kCutoff, kCutoff}, {kCutoff, 1e-12L}, {1e-30L, 1e-30L}};
    const auto& table = Table();
    for (const Setting& s : settings) {
        ExactMixture<long double> mixture;
        mixture.SetCutoff(s.cutoff);
        mixture.SetBandDrop(s.drop);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const Case& k = kCases[i];
            const Expected& e = table[i];
            SCOPED_TRACE(Trace(k));
            const long double se = e.se, q = 1.0L - e.sp;
            EXPECT_TRUE(Within(mixture.Upper(k.N, k.d, k.n, se, q, k.c), e.binary.hse,
                               MixtureBound(k, s.cutoff, s.drop)))
                << "cutoff " << static_cast<double>(s.cutoff) << " drop " << static_cast<double>(s.drop);
        }
    }
}

TEST(HerdLaw, ReactorMixtureOverTheHerdsReactors)
{
    const auto& table = Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& k = kCases[i];
        const Expected& e = table[i];
        SCOPED_TRACE(Trace(k));
        const ReactorMixture<long double> mixture(k.N, k.d, e.se, 1.0L - e.sp);
        EXPECT_TRUE(Within(mixture.Upper(k.n, k.c), e.binary.hse, ReactorBound(k)));
    }
}

TEST(HerdLaw, FiftyDigitSumsReadTheDecimals)
{
    // Near a tie the design finder sums again in 50 digits on the inputs as
    // decimals (DecimalOf, the shortest decimal that reads back): against the
    // decimal rationals, (7 w + 6 s + 2) u relative and (4 + 2 s) kCutoff
    // absolute in that precision.
    const Precise50 unit = std::numeric_limits<Precise50>::epsilon();
    const Precise50 cutoff = TailCutoff<Precise50>();
    const auto& table = Table();
    ExactMixture<Precise50> mixture;
    PmfRow<Precise50> row;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& k = kCases[i];
        const Expected& e = table[i];
        SCOPED_TRACE(Trace(k));
        const Precise50 se = design::DecimalOf(e.se), sp = design::DecimalOf(e.sp), q = 1 - sp;
        const F100 hse(mixture.Upper(k.N, k.d, k.n, se, q, k.c).str(60, std::ios_base::scientific));
        row.Binomial(k.n, q, sp);
        const F100 hsp(row.Lower(k.c - 1).str(60, std::ios_base::scientific));
        const double s = k.n + 1;
        const Bound mixtureBound{static_cast<long double>((7 * s + 6 * s + 2) * unit),
                                 static_cast<long double>((4 + 2 * s) * cutoff)};
        const Bound rowBound{static_cast<long double>((7 * s + 1) * unit), static_cast<long double>(2 * cutoff)};
        EXPECT_TRUE(Within(hse, e.decimal.hse, mixtureBound)) << "HSe";
        EXPECT_TRUE(Within(hsp, e.decimal.hsp, rowBound)) << "HSp";
    }
}

TEST(HerdLaw, BandEstimateWithinItsError)
{
    // The search's estimate of HSe at a run's end from the free tail carried
    // at (n + back, c - 1): within its own stated error of the exact value.
    const auto& table = Table();
    int known = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& k = kCases[i];
        const Expected& e = table[i];
        if (k.c < 1) continue;
        SCOPED_TRACE(Trace(k));
        const design::DesignEvaluator ev(InputsOf(k, e));
        const design::ExactEstimate estimate(ev);
        for (const std::int32_t back : {0, 1}) {
            design::CarriedTail free(ev, design::DesignEvaluator::Herd::Free);
            if (!free.Anchor(k.n + back, k.c - 1)) continue;
            const design::RunEstimate r = estimate.At(free, back);
            if (!r.Known()) continue;
            ++known;
            EXPECT_TRUE(Within(r.hse, e.binary.hse, {0, r.error})) << "back " << back;
        }
    }
    EXPECT_GT(known, 5);
}

}  // namespace
}  // namespace pravex
