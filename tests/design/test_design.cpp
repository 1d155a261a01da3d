// The design finder against a search of its own: every sample size in turn,
// probabilities from Boost.Math's binomial and hypergeometric distributions.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <atomic>
#include <cerrno>
#include <functional>
#include <system_error>
#include <thread>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "cpus/cpus.h"
#include "design/design.h"
#include "designinputs.h"
#include "support/testsupport.h"
#include "design/evaluator.h"
#include "design/runs.h"
#include "probability/probability.h"
#include "report/section.h"
#include "support/testsupport.h"

namespace {

using namespace pravex::design;
using pravex::design::testinputs::Inputs;
using Binomial = boost::math::binomial_distribution<long double>;
using Hypergeometric = boost::math::hypergeometric_distribution<long double>;
using Rational = boost::multiprecision::cpp_rational;

// P(Bin(m, p) >= t).
long double BinomialUpper(int m, long double p, int t)
{
    if (t <= 0) return 1;
    if (t > m) return 0;
    return cdf(boost::math::complement(Binomial(m, p), t - 1));
}

long double HypergeometricLower(int N, int D, int n, int k)
{
    if (k < 0 || k < n - (N - D)) return 0;
    if (k >= std::min(n, D)) return 1;
    return cdf(Hypergeometric(static_cast<unsigned>(D), static_cast<unsigned>(n), static_cast<unsigned>(N)),
               static_cast<unsigned>(k));
}

// The exact model drawn animal by animal: P(Y = y, X = x) after n draws,
// where the next animal is infected with chance (d - y) / (N - n) and reacts
// with chance Se if infected, 1 - Sp if not. A formulation of its own, apart
// from the mixture of distributions that the finder sums.
class ExactChain {
public:
    ExactChain(int herd, int infected, long double se, long double q)
        : N_(herd), d_(infected), se_(se), q_(q), p_(static_cast<std::size_t>(d_ + 1), std::vector<long double>(1, 0))
    {
        p_[0][0] = 1;  // no animal drawn yet
    }
    void Draw()
    {
        std::vector<std::vector<long double>> next(p_.size(), std::vector<long double>(p_[0].size() + 1, 0));
        for (int y = 0; y <= d_; ++y) {
            const long double infected = static_cast<long double>(d_ - y) / (N_ - n_);
            for (std::size_t x = 0; x < p_[0].size(); ++x) {
                const long double v = p_[y][x];
                if (v == 0) continue;
                if (y < d_) {
                    next[y + 1][x + 1] += v * infected * se_;
                    next[y + 1][x] += v * infected * (1 - se_);
                }
                next[y][x + 1] += v * (1 - infected) * q_;
                next[y][x] += v * (1 - infected) * (1 - q_);
            }
        }
        p_.swap(next);
        ++n_;
    }
    long double Upper(int c) const  // P(X >= c)
    {
        long double total = 0;
        for (const auto& row : p_)
            for (std::size_t x = static_cast<std::size_t>(std::max(c, 0)); x < row.size(); ++x) total += row[x];
        return total;
    }

private:
    int N_, d_, n_ = 0;
    long double se_, q_;
    std::vector<std::vector<long double>> p_;  // [y][x]
};

// The binomial and hypergeometric models from Boost.Math; the exact model's
// HSe from the chain, which the scan draws one animal at a time.
struct Reference {
    DesignInputs in;
    HerdFigures f;

    long double Hsp(int n, int c) const
    {
        if (in.model == Model::Hypergeometric) return HypergeometricLower(in.herd, f.freePositives, n, c - 1);
        return 1 - BinomialUpper(n, f.falsePositive, c);
    }
    long double Hse(int n, int c, const ExactChain& chain) const
    {
        if (in.model == Model::Binomial) return BinomialUpper(n, f.apparentPrevalence, c);
        if (in.model == Model::Hypergeometric) return 1 - HypergeometricLower(in.herd, f.positives, n, c - 1);
        return chain.Upper(c);
    }
};

struct Scan {
    std::vector<DesignRow> rows;  // every n from 1 to M
    std::optional<DesignRow> smallest;
    std::optional<int> allLargerFrom;
};

// c(n) for each n in turn, HSe at it; the first that meets and the first of
// the last unbroken stretch of meeting sizes that reaches M.
Scan ScanEverySize(const DesignInputs& in)
{
    const Reference ref{in, FiguresOf(in)};
    Scan s;
    int c = 1;
    ExactChain chain(in.model == Model::Exact ? in.herd : 0, ref.f.infected, in.sens, ref.f.falsePositive);
    for (int n = 1; n <= EffectiveMaxSample(in); ++n) {
        if (in.model == Model::Exact) chain.Draw();
        while (ref.Hsp(n, c) < in.targetSpec) ++c;
        const long double hse = ref.Hse(n, c, chain);
        s.rows.push_back({n, c, static_cast<double>(hse), static_cast<double>(ref.Hsp(n, c)), hse >= in.targetSens});
        if (s.rows.back().meets && !s.smallest) s.smallest = s.rows.back();
    }
    for (auto r = s.rows.rbegin(); r != s.rows.rend() && r->meets; ++r) s.allLargerFrom = r->sampleSize;
    return s;
}

struct DesignCase {
    const char* what;
    DesignInputs in;
    int n, c;                    // expected design; n = 0: nothing meets
    std::optional<int> from;     // all larger meet from
};

// Expected figures: the issue's (herd 2000 and herd 120, from its text), the
// closed forms where stated, the others from the scan (which checks every
// case in full).
const DesignCase kCases[] = {
    {"sawtooth: herd 2000, issue's figures", Inputs(Model::Exact, 0.85, 0.98, 2000, 0.02), 954, 27, 1045},
    {"herd 120 at cut-point 4 is the exact model", Inputs(Model::Exact, 0.9, 0.99, 120, 0.05), 105, 4, 105},
    {"herd 120, hypergeometric", Inputs(Model::Hypergeometric, 0.9, 0.99, 120, 0.05), 62, 2, 62},
    // 1 - 0.9^n >= 0.95 first at n = 29 (0.9^28 = 0.0523, 0.9^29 = 0.0471).
    {"perfect test, binomial", Inputs(Model::Binomial, 1.0, 1.0, 0, 0.1, 200), 29, 1, 29},
    {"perfect test, exact", Inputs(Model::Exact, 1.0, 1.0, 100, 0.05), 45, 1, 45},
    {"nothing meets", Inputs(Model::Exact, 0.5, 0.9, 50, 0.02, 0, 0.99, 0.99), 0, 0, std::nullopt},
    // d = max(1, round(0.25)) = 1; HSe = Se exactly at n = N.
    {"d = 1, herd below 30", Inputs(Model::Exact, 0.95, 1.0, 25, 0.01), 25, 1, 25},
    {"herd below 30, hypergeometric", Inputs(Model::Hypergeometric, 0.8, 0.9, 20, 0.3), 14, 3, 14},
    // The largest size fails: the last field of the answer stays empty.
    {"binomial near n = 100,000", Inputs(Model::Binomial, 0.9, 0.999, 0, 0.0004, 100'000), 97953, 115, std::nullopt},
    {"herd of 1,000,000, hypergeometric", Inputs(Model::Hypergeometric, 0.9, 0.99, 1'000'000, 0.01), 1904, 27, 2087},
    {"binomial, low prevalence", Inputs(Model::Binomial, 0.9, 0.99, 0, 0.05), 166, 5, 166},
    // Specificity 0.5 in a herd of 3000 with 900 infected: the exact model
    // summed over the herd's reactors, cut-points close together.
    {"Sp 0.5, exact, by the herd's reactors", Inputs(Model::Exact, 0.9, 0.5, 3000, 0.3, 300), 188, 106, 197},
    // Cut-points a size or two apart, where the pass over n carries the
    // tails and phase one decides from its estimates: each model meeting and
    // not, the exact model with one infected animal in a herd of 100,000.
    {"Sp 0.5, binomial, estimated", Inputs(Model::Binomial, 0.9, 0.5, 0, 0.2, 600), 423, 229, 438},
    {"Sp 0.5, binomial, none meets", Inputs(Model::Binomial, 0.9, 0.5, 0, 0.05, 600), 0, 0, std::nullopt},
    {"Sp 0.5, hypergeometric, estimated", Inputs(Model::Hypergeometric, 0.9, 0.5, 5000, 0.2, 800), 395, 214, 401},
    {"Sp 0.5, hypergeometric, none meets", Inputs(Model::Hypergeometric, 0.9, 0.5, 5000, 0.1, 800), 0, 0,
     std::nullopt},
    {"exact, 40 infected, estimated", Inputs(Model::Exact, 1.0, 0.9, 1000, 0.04), 775, 92, 806},
    {"Sp 0.5, exact, one infected in 100,000", Inputs(Model::Exact, 0.9, 0.5, 100'000, 0.00001, 400), 0, 0,
     std::nullopt},
};

void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.what; }

class DesignTable : public ::testing::TestWithParam<DesignCase> {};

TEST_P(DesignTable, SearchAgreesWithEverySizeScannedAndTheIssuesFigures)
{
    const DesignCase& k = GetParam();
    const auto answer = FindDesign(k.in);
    ASSERT_TRUE(answer);
    const Scan scan = ScanEverySize(k.in);
    ASSERT_EQ(answer->found, scan.smallest.has_value());
    EXPECT_TRUE(answer->complete);
    EXPECT_EQ(answer->allLargerMeetFrom, scan.allLargerFrom);
    EXPECT_EQ(answer->allLargerMeetFrom, k.from);
    if (answer->found) {
        EXPECT_EQ(answer->design.sampleSize, scan.smallest->sampleSize);
        EXPECT_EQ(answer->design.cutPoint, scan.smallest->cutPoint);
        EXPECT_NEAR(answer->design.hsens, scan.smallest->hsens, 1e-12);
        EXPECT_NEAR(answer->design.hspec, scan.smallest->hspec, 1e-12);
        EXPECT_EQ(answer->design.sampleSize, k.n);
        EXPECT_EQ(answer->design.cutPoint, k.c);
    } else {
        EXPECT_EQ(k.n, 0);
        const auto best = std::max_element(scan.rows.begin(), scan.rows.end(),
                                           [](const DesignRow& a, const DesignRow& b) { return a.hsens < b.hsens; });
        EXPECT_EQ(answer->best.sampleSize, best->sampleSize);
        EXPECT_EQ(answer->best.cutPoint, best->cutPoint);
        EXPECT_NEAR(answer->best.hsens, best->hsens, 1e-12);
    }
    // The table: every size, the same cut-points, probabilities and verdicts.
    const auto table = pravex::design::DesignTable(k.in);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), scan.rows.size());
    for (std::size_t i = 0; i < scan.rows.size(); ++i) {
        const DesignRow &got = (*table)[i], &want = scan.rows[i];
        ASSERT_EQ(got.sampleSize, want.sampleSize);
        ASSERT_EQ(got.cutPoint, want.cutPoint) << "n " << want.sampleSize;
        ASSERT_NEAR(got.hsens, want.hsens, 1e-12) << "n " << want.sampleSize;
        ASSERT_NEAR(got.hspec, want.hspec, 1e-12) << "n " << want.sampleSize;
        ASSERT_EQ(got.meets, want.meets) << "n " << want.sampleSize;
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, DesignTable, ::testing::ValuesIn(kCases));

// The exact model in a herd of a million is too large for the chain: c(n)
// from Boost.Math's binomial for every n, and HSe from Boost.Math's
// distributions mixed as the model states, at each run's last size below the
// design (each run's largest HSe, since HSe grows with n at a fixed cut-point),
// at the design and around the size from which all larger meet.
long double MixtureFromBoost(const DesignInputs& in, const HerdFigures& f, int n, int c)
{
    const Hypergeometric h(static_cast<unsigned>(f.infected), static_cast<unsigned>(n), static_cast<unsigned>(in.herd));
    long double total = 0;
    for (int y = 0; y <= std::min(n, f.infected); ++y) {
        const long double hy = pdf(h, static_cast<unsigned>(y));
        if (hy < 1e-30L) continue;
        const Binomial infected(y, in.sens);
        for (int j = 0; j <= y; ++j) total += hy * pdf(infected, j) * BinomialUpper(n - y, f.falsePositive, c - j);
    }
    return total;
}

TEST(Design, ExactModelInAHerdOfAMillion)
{
    const DesignInputs in = Inputs(Model::Exact, 0.9, 0.99, 1'000'000, 0.01, 2200);
    const auto answer = FindDesign(in);
    ASSERT_TRUE(answer && answer->found && answer->allLargerMeetFrom);
    const HerdFigures f = FiguresOf(in);
    EXPECT_EQ(f.infected, 10'000);
    std::vector<int> cut(2201);
    for (int n = 1, c = 1; n <= 2200; ++n) {
        while (1 - BinomialUpper(n, f.falsePositive, c) < in.targetSpec) ++c;
        cut[static_cast<std::size_t>(n)] = c;
    }
    auto meets = [&](int n) { return MixtureFromBoost(in, f, n, cut[static_cast<std::size_t>(n)]) >= in.targetSens; };
    const int n = answer->design.sampleSize, m = *answer->allLargerMeetFrom;
    EXPECT_EQ(answer->design.cutPoint, cut[static_cast<std::size_t>(n)]);
    EXPECT_NEAR(answer->design.hsens, static_cast<double>(MixtureFromBoost(in, f, n, answer->design.cutPoint)), 1e-12);
    EXPECT_TRUE(meets(n));
    for (int k = 1; k < n; ++k) {
        const bool runEnds = cut[static_cast<std::size_t>(k)] != cut[static_cast<std::size_t>(k) + 1];
        EXPECT_TRUE(!runEnds || !meets(k)) << k;
    }
    EXPECT_FALSE(meets(n - 1));
    EXPECT_FALSE(meets(m - 1));
    for (int k = m; k <= 2200; k += 37) EXPECT_TRUE(meets(k)) << k;
    EXPECT_TRUE(meets(2200));
    EXPECT_LT(n, m);  // the sawtooth here too
}

// 0.7^2 = 0.49 as decimals, but the long double from the double 0.7 lies
// just below the double 0.49: the tie is decided on the decimals.
TEST(Design, TiesWithinTheTieWidthAreDecidedOnTheDecimals)
{
    DesignInputs in = Inputs(Model::Binomial, 0.9, 0.7, 0, 0.5, 3, 0.0, 0.49);
    EXPECT_LT(EvaluateDesign(in, 2, 1).hspec, 0.49);
    auto table = pravex::design::DesignTable(in);
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)[1].cutPoint, 1);  // HSp(2, 1) = 0.49 reaches 0.49
    in.targetSpec = 0.4900000000001;     // within the tie width, above as decimals
    table = pravex::design::DesignTable(in);
    EXPECT_EQ((*table)[1].cutPoint, 2);
    in.targetSpec = 0.4899999999999;
    table = pravex::design::DesignTable(in);
    EXPECT_EQ((*table)[1].cutPoint, 1);
}

// A target of 1 is reached only where the support makes the probability 1:
// 1 - 0.5^n is 1 in any finite precision from n = 200 on, but never 1.
TEST(Design, ATargetOfOneIsReachedOnlyWhereNothingElseCanHappen)
{
    const auto binomial = FindDesign(Inputs(Model::Binomial, 1.0, 1.0, 0, 0.5, 1000, 1.0, 1.0));
    ASSERT_TRUE(binomial);
    EXPECT_FALSE(binomial->found);
    // Herd 200 with d = 100 and a perfect test: only a sample of more than the
    // 100 free animals must hold an infected one.
    const auto exact = FindDesign(Inputs(Model::Exact, 1.0, 1.0, 200, 0.5, 0, 1.0, 1.0));
    ASSERT_TRUE(exact && exact->found);
    EXPECT_EQ(exact->design.sampleSize, 101);
    EXPECT_EQ(exact->design.cutPoint, 1);
    EXPECT_EQ(exact->allLargerMeetFrom, 101);
    // Specificity 0.9: HSp = 1 needs a cut-point above n, where HSe is 0.
    const auto never = FindDesign(Inputs(Model::Exact, 1.0, 0.9, 200, 0.5, 0, 0.5, 1.0));
    ASSERT_TRUE(never);
    EXPECT_FALSE(never->found);
    EXPECT_EQ(never->best.cutPoint, never->best.sampleSize + 1);
}

TEST(Design, FirstAnswerBeforeTheRestCancelAndThreads)
{
    const DesignInputs in = Inputs(Model::Exact, 0.85, 0.98, 2000, 0.02);
    std::optional<DesignAnswer> first;
    std::int64_t lastDone = -1;
    bool monotone = true;
    DesignControl control;
    control.threads = 1;
    control.firstAnswer = [&](const DesignAnswer& a) { first = a; };
    control.progress = [&](std::int64_t done, std::int64_t total) {
        monotone = monotone && done >= lastDone && done <= total;
        lastDone = done;
    };
    const auto answer = FindDesign(in, control);
    ASSERT_TRUE(answer && first);
    EXPECT_TRUE(monotone);
    EXPECT_FALSE(first->complete);
    EXPECT_FALSE(first->allLargerMeetFrom);
    EXPECT_EQ(first->design.sampleSize, 954);
    EXPECT_EQ(answer->allLargerMeetFrom, 1045);

    control = {};
    control.threads = 7;
    const auto parallel = FindDesign(in, control);
    ASSERT_TRUE(parallel);
    EXPECT_EQ(parallel->allLargerMeetFrom, answer->allLargerMeetFrom);
    EXPECT_EQ(parallel->design.hsens, answer->design.hsens);
    const auto tableOne = pravex::design::DesignTable(in, {1, nullptr, {}, {}});
    const auto tableMany = pravex::design::DesignTable(in, {5, nullptr, {}, {}});
    ASSERT_TRUE(tableOne && tableMany);
    for (std::size_t i = 0; i < tableOne->size(); ++i)
        ASSERT_EQ((*tableOne)[i].hsens, (*tableMany)[i].hsens) << i;  // the same doubles whatever the threads

    // The run ends: the table's rows where c(n) changes, bit for bit.
    const auto ends = pravex::design::DesignRunEnds(in, {3, nullptr, {}, {}});
    ASSERT_TRUE(ends);
    std::vector<DesignRow> expected;
    for (std::size_t i = 0; i < tableOne->size(); ++i) {
        const bool opens = i == 0 || (*tableOne)[i - 1].cutPoint != (*tableOne)[i].cutPoint;
        const bool closes = i + 1 == tableOne->size() || (*tableOne)[i + 1].cutPoint != (*tableOne)[i].cutPoint;
        if (opens || closes) expected.push_back((*tableOne)[i]);
    }
    ASSERT_EQ(ends->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*ends)[i].sampleSize, expected[i].sampleSize);
        EXPECT_EQ((*ends)[i].cutPoint, expected[i].cutPoint);
        EXPECT_EQ((*ends)[i].hsens, expected[i].hsens);
        EXPECT_EQ((*ends)[i].hspec, expected[i].hspec);
        EXPECT_EQ((*ends)[i].meets, expected[i].meets);
    }

    const std::atomic<bool> cancelled{true};
    control.cancel = &cancelled;
    EXPECT_FALSE(FindDesign(in, control));
    EXPECT_FALSE(pravex::design::DesignTable(in, control));
    EXPECT_FALSE(pravex::design::DesignRunEnds(in, control));
}

TEST(Design, InputsOutOfRangeAndDefaults)
{
    struct Bad {
        DesignInputs in;
        InputField field;
        InputProblem problem;
    };
    const double nan = std::nan("");
    const Bad bad[] = {
        {Inputs(Model::Exact, 1.5, 0.9, 100, 0.1), InputField::Sens, InputProblem::OutOfRange},
        {Inputs(Model::Exact, 0.9, nan, 100, 0.1), InputField::Spec, InputProblem::NotANumber},
        {Inputs(Model::Exact, 0.9, 0.9, 100, -0.1), InputField::Prevalence, InputProblem::OutOfRange},
        {Inputs(Model::Exact, 0.9, 0.9, 100, 0.1, 0, 1.01), InputField::TargetSens, InputProblem::OutOfRange},
        {Inputs(Model::Exact, 0.9, 0.9, 100, 0.1, 0, 0.9, -1), InputField::TargetSpec, InputProblem::OutOfRange},
        {Inputs(Model::Exact, 0.9, 0.9, 0, 0.1), InputField::Herd, InputProblem::HerdNeeded},
        {Inputs(Model::Hypergeometric, 0.9, 0.9, 1'000'001, 0.1), InputField::Herd, InputProblem::OutOfRange},
        {Inputs(Model::Exact, 0.9, 0.9, 100, 0.1, 101), InputField::MaxSample, InputProblem::AboveHerd},
        {Inputs(Model::Binomial, 0.9, 0.9, 0, 0.1, 100'001), InputField::MaxSample, InputProblem::OutOfRange},
    };
    for (const Bad& b : bad) {
        const auto error = CheckInputs(b.in);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->field, b.field);
        EXPECT_EQ(error->problem, b.problem);
    }
    EXPECT_FALSE(CheckInputs(Inputs(Model::Binomial, 0.9, 0.9, 0, 0.1, 100'000)));
    EXPECT_FALSE(CheckInputs(Inputs(Model::Exact, 0.9, 0.9, 1'000'000, 0.1, 1'000'000)));
    EXPECT_EQ(EffectiveMaxSample(Inputs(Model::Exact, 0.9, 0.9, 120, 0.1)), 120);
    EXPECT_EQ(EffectiveMaxSample(Inputs(Model::Exact, 0.9, 0.9, 50'000, 0.1)), 10'000);
    EXPECT_EQ(EffectiveMaxSample(Inputs(Model::Binomial, 0.9, 0.9, 0, 0.1)), 10'000);
    // The infected count from the decimals, halves to even: 2.5 gives 2, and
    // 0.35 of 10 is 3.5, so 4 (the double product 3.4999999999999998 gave 3).
    EXPECT_EQ(FiguresOf(Inputs(Model::Exact, 0.9, 0.9, 10, 0.25)).infected, 2);
    EXPECT_EQ(FiguresOf(Inputs(Model::Exact, 0.9, 0.9, 10, 0.35)).infected, 4);
    EXPECT_EQ(FiguresOf(Inputs(Model::Exact, 0.9, 0.9, 10, 0.0)).infected, 1);   // at least one
}

// The texts the command line and the window share.
TEST(DesignText, ParagraphCsvAndTable)
{
    const DesignInputs in = Inputs(Model::Exact, 0.85, 0.98, 2000, 0.02);
    const auto a = FindDesign(in);
    ASSERT_TRUE(a);
    const std::string text = DesignParagraph(in, *a);
    EXPECT_NE(text.find("a herd of 2000 animals with 40 infected (design prevalence 0.02)"), std::string::npos) << text;
    EXPECT_NE(text.find("Sample 954 animals and declare the herd positive at 27 or more reactors"), std::string::npos);
    EXPECT_NE(text.find("every sample size from 1045 up to 2000"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');

    const std::string csv = DesignCsv(*a);
    EXPECT_EQ(csv, "sample_size,cut_point,herd_sensitivity,herd_specificity,all_larger_meet_from\n954,27," +
                       CsvProbability(a->design.hsens) + "," + CsvProbability(a->design.hspec) + ",1045\n");
    EXPECT_EQ(std::stod(CsvProbability(a->design.hsens)), a->design.hsens);  // 17 digits read back
    DesignAnswer none;
    EXPECT_EQ(DesignCsv(none).substr(DesignCsv(none).find('\n') + 1), ",,,,\n");
    DesignAnswer lastFails = *a;
    lastFails.allLargerMeetFrom.reset();
    EXPECT_EQ(DesignCsv(lastFails).back(), '\n');
    EXPECT_EQ(DesignCsv(lastFails).substr(DesignCsv(lastFails).size() - 2), ",\n");

    EXPECT_EQ(DesignTableCsvHeader(), "sample_size,cut_point,herd_sensitivity,herd_specificity,meets_targets\n");
    EXPECT_EQ(DesignTableCsvRow({7, 2, 0.5, 0.25, true}), "7,2,0.5,0.25,1\n");
    EXPECT_EQ(DesignTableTextRow({7, 2, 0.5, 0.25, false}, DesignInputs{}).size(), DesignTableTextHeader().size());

    const DesignInputs hopeless = Inputs(Model::Exact, 0.5, 0.9, 50, 0.02, 0, 0.99, 0.99);
    const std::string noText = DesignParagraph(hopeless, *FindDesign(hopeless));
    EXPECT_NE(noText.find("No sample of up to 50 animals meets both targets"), std::string::npos) << noText;
}

// Every text of the design keeps its point under a locale that writes "0,5".
TEST(DesignText, TheSameInACommaDecimalLocale)
{
    const DesignInputs in = Inputs(Model::Binomial, 0.85, 0.98, 0, 0.02);
    const auto a = FindDesign(in);
    ASSERT_TRUE(a);
    const DesignRow row{954, 27, 0.95003823333434601, 0.95120537671200656, true};
    const auto texts = [&] {
        return DesignParagraph(in, *a) + DesignCsv(*a) + DesignTableCsvRow(row) + DesignTableTextRow(row, in);
    };
    const std::string inC = texts();
    const pravex::testsupport::InCommaDecimalLocale comma;
    ASSERT_TRUE(comma.Active()) << pravex::testsupport::kCommaDecimalMissing;
    EXPECT_EQ(texts(), inC);
    EXPECT_EQ(DesignTableCsvRow(row), "954,27,0.95003823333434601,0.95120537671200656,1\n");
    EXPECT_EQ(DesignTableTextRow(row, in), "        954         27    0.950038233334    0.951205376712              1\n");
}

}  // namespace

namespace {

// The shortcut never claims a size that the full evaluation refuses: every
// (n, c) of a grid in each model, with targets that put the boundary inside.
TEST(Design, TheChernoffShortcutOnlyClaimsWhatTheEvaluationConfirms)
{
    const DesignInputs inputs[] = {
        Inputs(Model::Binomial, 0.9, 0.99, 0, 0.05, 0, 0.9),
        Inputs(Model::Hypergeometric, 0.85, 0.98, 2000, 0.02, 0, 0.6),
        Inputs(Model::Exact, 0.85, 0.98, 2000, 0.02, 0, 0.95),
        Inputs(Model::Exact, 0.6, 0.7, 500, 0.3, 0, 0.99),
    };
    for (const DesignInputs& in : inputs) {
        const pravex::design::DesignEvaluator ev(in);
        int claimed = 0;
        for (int n = 1; n <= std::min(in.herd > 0 ? in.herd : 2000, 2000); n += 7) {
            for (int c = 1; c <= n; c += 1 + n / 40) {
                if (!ev.SurelyMeets(n, c)) continue;
                ++claimed;
                ASSERT_TRUE(ev.Sens(n, c).reaches) << ModelName(in.model) << " n " << n << " c " << c;
            }
        }
        EXPECT_GT(claimed, 0) << ModelName(in.model);  // the shortcut is taken at all
    }
}

}  // namespace

namespace {

// What the table of every size says of the search's inputs.
enum class TableAgreement { NoneMeets, Meets, Sawtooth };

// The search's answer is what the table of every size 1 .. M says: the
// smallest meeting size and its cut-point, the start of the last unbroken
// stretch of meeting sizes, the best HSe (and its size and cut-point) when
// none meets. Each disagreement is a failure of the calling test; the
// outcome, a sawtooth where meeting sizes are broken by failing ones.
TableAgreement SearchAgreesWithItsOwnTable(const DesignInputs& in)
{
    const auto answer = FindDesign(in, {2, nullptr, {}, {}});
    const auto table = pravex::design::DesignTable(in, {2, nullptr, {}, {}});
    if (!answer || !table) {
        ADD_FAILURE() << "no answer or no table";
        return TableAgreement::NoneMeets;
    }
    const auto first = std::find_if(table->begin(), table->end(), [](const DesignRow& r) { return r.meets; });
    EXPECT_EQ(answer->found, first != table->end());
    std::optional<int> from;
    for (auto r = table->rbegin(); r != table->rend() && r->meets; ++r) from = r->sampleSize;
    EXPECT_EQ(answer->allLargerMeetFrom, from);
    if (first == table->end()) {
        const auto best = std::max_element(table->begin(), table->end(),
                                           [](const DesignRow& a, const DesignRow& b) { return a.hsens < b.hsens; });
        EXPECT_EQ(answer->best.sampleSize, best->sampleSize);
        EXPECT_EQ(answer->best.cutPoint, best->cutPoint);
        EXPECT_EQ(answer->best.hsens, best->hsens);
        return TableAgreement::NoneMeets;
    }
    EXPECT_EQ(answer->design.sampleSize, first->sampleSize);
    EXPECT_EQ(answer->design.cutPoint, first->cutPoint);
    EXPECT_EQ(answer->design.hsens, first->hsens);
    EXPECT_EQ(answer->design.hspec, first->hspec);
    return from != first->sampleSize ? TableAgreement::Sawtooth : TableAgreement::Meets;
}

}  // namespace

namespace {

// The search's answer is what the table of every size says, over seeded
// random inputs in the three models: the smallest meeting size, the start of
// the last unbroken stretch of meeting sizes, the best HSe when none meets.
TEST(Design, SearchAgreesWithItsOwnTableOverRandomInputs)
{
    std::mt19937 pick(20261222);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto proportion = [&](double lo, double hi) { return std::round((lo + (hi - lo) * unit(pick)) * 1000) / 1000; };
    int found = 0, sawtooth = 0;
    for (int trial = 0; trial < 150; ++trial) {
        const auto model = static_cast<Model>(trial % 3);
        const int herd = 1 + static_cast<int>(unit(pick) * 400);
        const DesignInputs in = Inputs(model, proportion(0.3, 1.0), proportion(0.7, 1.0), herd, proportion(0.0, 0.3),
                                       model == Model::Binomial ? 1 + static_cast<int>(unit(pick) * 600) : 0,
                                       proportion(0.5, 0.99), proportion(0.5, 0.99));
        SCOPED_TRACE(::testing::Message() << ModelName(in.model) << " Se " << in.sens << " Sp " << in.spec << " N "
                                          << in.herd << " p " << in.prevalence << " M " << EffectiveMaxSample(in)
                                          << " targets " << in.targetSens << "/" << in.targetSpec);
        const TableAgreement agreement = SearchAgreesWithItsOwnTable(in);
        found += agreement != TableAgreement::NoneMeets ? 1 : 0;
        sawtooth += agreement == TableAgreement::Sawtooth ? 1 : 0;
    }
    // The draws cover all three outcomes: none, a design, a sawtooth.
    EXPECT_GT(found, 20);
    EXPECT_LT(found, 140);
    EXPECT_GT(sawtooth, 5);
}

}  // namespace

namespace {

// The hypergeometric model is the report's: the same counts from the same
// doubles, and probabilities that agree with the report's own cumulative
// function (its stored-double chain, some 1e-15 off the true values).
TEST(Design, HypergeometricModelIsTheReportsOwn)
{
    using pravex::testsupport::MakeScenario;
    using pravex::FieldId;
    // The prevalences in hundredths, for the exact model's infected count.
    const int hundredths[] = {25, 35, 5, 50, 75};
    for (const char* herd : {"10", "90", "2000"}) {
        const pravex::Scenario s = MakeScenario({{FieldId::Sens, "0.9"},
                                                 {FieldId::Spec, "0.95"},
                                                 {FieldId::PopSize, herd},
                                                 {FieldId::Prev1, "0.25"},
                                                 {FieldId::Prev2, "0.35"},
                                                 {FieldId::Prev3, "0.05"},
                                                 {FieldId::Prev4, "0.5"},
                                                 {FieldId::Prev5, "0.75"}});
        const pravex::ReportPlan plan = pravex::ResolvePlan(s);
        const int N = s.PopSize();
        for (int i = 1; i <= pravex::kPrevalenceCount; ++i) {
            const DesignInputs in = Inputs(Model::Hypergeometric, s.Sens(), s.Spec(), N, s.Prev(i));
            const HerdFigures f = FiguresOf(in);
            EXPECT_EQ(f.positives, plan.Column(static_cast<std::size_t>(i)).positives) << herd << " " << i;
            EXPECT_EQ(f.freePositives, plan.Column(0).positives);
            // The exact model counts its infected from the decimals (k N / 100,
            // halves to even, at least 1), not by the report's rule.
            const int kN = hundredths[i - 1] * N;
            const int rest = kN % 100;
            int infected = kN / 100;
            if (rest > 50 || (rest == 50 && infected % 2 == 1)) ++infected;
            EXPECT_EQ(std::max(1, infected), FiguresOf(Inputs(Model::Exact, s.Sens(), s.Spec(), N, s.Prev(i))).infected)
                << herd << " " << i;
            for (int n = 1; n <= N; n += 1 + N / 13) {
                for (int c = 1; c <= std::min(n, 40); c += 3) {
                    const auto p = EvaluateDesign(in, n, c);
                    const auto Nc = static_cast<pravex::Count>(N), nc = static_cast<pravex::Count>(n),
                               k = static_cast<pravex::Count>(c - 1);
                    EXPECT_NEAR(p.hspec, pravex::HypergeometricCumulative(Nc, nc, plan.Column(0).positives, k), 1e-12);
                    EXPECT_NEAR(p.hsens,
                                1 - pravex::HypergeometricCumulative(
                                        Nc, nc, plan.Column(static_cast<std::size_t>(i)).positives, k),
                                1e-12)
                        << "N " << N << " n " << n << " c " << c;
                }
            }
        }
    }
}

// A factory that starts the first `allowed` threads and then refuses, as
// the system does at the user's thread limit (EAGAIN).
std::atomic<int> allowedStarts{0};
std::atomic<int> startedThreads{0};
std::thread Refusing(std::function<void()> body)
{
    if (allowedStarts.fetch_sub(1) <= 0) throw std::system_error(EAGAIN, std::generic_category(), "thread");
    ++startedThreads;
    return std::thread(std::move(body));
}

// Threads that cannot start mean fewer threads, down to the calling one:
// the same answer and table as on one thread, never an abort.
TEST(Design, ThreadsThatCannotStartMeanFewerDownToTheCallingOne)
{
    const DesignInputs in = Inputs(Model::Exact, 0.85, 0.98, 2000, 0.02);
    const auto answer = FindDesign(in, {1, nullptr, {}, {}});
    const auto table = pravex::design::DesignTable(in, {1, nullptr, {}, {}});
    ASSERT_TRUE(answer && table);
    const pravex::ThreadFactory before = pravex::SetThreadFactory(&Refusing);
    for (int allowed : {0, 2}) {
        allowedStarts = allowed;
        startedThreads = 0;
        const auto fewer = FindDesign(in, {7, nullptr, {}, {}});
        const auto fewerTable = pravex::design::DesignTable(in, {7, nullptr, {}, {}});
        EXPECT_LE(startedThreads.load(), allowed);
        ASSERT_TRUE(fewer && fewerTable) << allowed << " threads allowed";
        EXPECT_EQ(fewer->design.sampleSize, answer->design.sampleSize);
        EXPECT_EQ(fewer->design.cutPoint, answer->design.cutPoint);
        EXPECT_EQ(fewer->allLargerMeetFrom, answer->allLargerMeetFrom);
        ASSERT_EQ(fewerTable->size(), table->size());
        for (std::size_t i = 0; i < table->size(); ++i) ASSERT_EQ((*fewerTable)[i].hsens, (*table)[i].hsens) << i;
    }
    pravex::SetThreadFactory(before);
}

}  // namespace

namespace {

// The exact model's infected count: d = max(1, p N rounded with halves to
// even), p N formed from p's decimals. Expected counts worked by hand from the
// decimal products (0.35 x 10 = 3.5 -> 4; 0.35 x 90 = 31.5 -> 32;
// 0.545 x 100 = 54.5 -> 54).
TEST(Design, TheExactModelCountsItsInfectedFromTheDecimalsAsTyped)
{
    const struct {
        const char* text;  // "" : the prevalence arrives as a double
        double value;
        int herd;
        int infected;
    } cases[] = {
        {"0.35", 0.35, 10, 4},  {".35", 0.35, 10, 4},     {"3.5e-1", 0.35, 10, 4},  {"", 0.35, 10, 4},
        {"0.35", 0.35, 90, 32}, {"0.545", 0.545, 100, 54}, {"1e-6", 1e-6, 100, 1},  {"0.0250", 0.025, 100, 2},
        {"0.015", 0.015, 100, 2}, {"1", 1.0, 7, 7},        {"0", 0.0, 7, 1},
    };
    for (const auto& c : cases) {
        DesignInputs in = Inputs(Model::Exact, 0.9, 0.9, c.herd, c.value);
        in.prevalenceText = c.text;
        EXPECT_FALSE(CheckInputs(in)) << c.text;
        EXPECT_EQ(FiguresOf(in).infected, c.infected) << c.text << " of " << c.herd;
    }
    // A text that is not the prevalence's is refused, not counted.
    for (const char* wrong : {"0.36", "abc", "0.35 "}) {
        DesignInputs in = Inputs(Model::Exact, 0.9, 0.9, 10, 0.35);
        in.prevalenceText = wrong;
        const auto error = CheckInputs(in);
        ASSERT_TRUE(error) << wrong;
        EXPECT_EQ(error->field, InputField::Prevalence);
    }
    // The hypergeometric model's D stays the report's: AP = 0.35 (Se = Sp = 1)
    // times 10 in extended precision is 3.4999999999999998, so 3.
    DesignInputs hyper = Inputs(Model::Hypergeometric, 1.0, 1.0, 10, 0.35);
    hyper.prevalenceText = "0.35";
    EXPECT_EQ(FiguresOf(hyper).positives, 3);
}

// HSe(n, 1) of the exact model at Sp = 1: 1 - sum_y Hyp(N, d, n)(y) (1 - Se)^y,
// in exact rationals.
double ExactHseAtCutOne(int N, int d, int n, const Rational& miss)
{
    const auto choose = [](int a, int b) {
        Rational r = 1;
        for (int i = 1; i <= b; ++i) r = r * (a - b + i) / i;
        return r;
    };
    Rational none = 0, power = 1;
    for (int y = 0; y <= std::min(n, d); ++y, power *= miss)
        if (n - y <= N - d) none += choose(d, y) * choose(N - d, n - y) / choose(N, n) * power;
    return static_cast<double>(1 - none);
}

// 0.35 of 10 holds 4 infected: Se 0.95, Sp 1 needs 5 animals (3 infected,
// the binary product's count, needed 6). HSe from exact rationals.
TEST(Design, TheExactModelsDesignFollowsTheDecimalCount)
{
    DesignInputs in = Inputs(Model::Exact, 0.95, 1.0, 10, 0.35);
    in.prevalenceText = "0.35";
    const auto a = FindDesign(in);
    ASSERT_TRUE(a && a->found);
    EXPECT_EQ(a->figures.infected, 4);
    EXPECT_EQ(a->design.sampleSize, 5);
    EXPECT_EQ(a->design.cutPoint, 1);
    const Rational miss(1, 20);
    EXPECT_NEAR(a->design.hsens, ExactHseAtCutOne(10, 4, 5, miss), 1e-15);
    EXPECT_LT(ExactHseAtCutOne(10, 4, 4, miss), 0.95);  // 4 animals fall short
    EXPECT_LT(ExactHseAtCutOne(10, 3, 5, miss), 0.95);  // and 3 infected would need 6
    EXPECT_NE(DesignParagraph(in, *a).find("10 animals with 4 infected"), std::string::npos);
}

std::string Flat(std::string text)
{
    for (char& ch : text) ch = ch == '\n' ? ' ' : ch;
    return text;
}

// The paragraph never shows a value on the other side of its target from the
// decision, says when a cut-point above the sample size never declares the
// herd positive, and writes one animal in the singular.
TEST(DesignText, ShownValuesAgreeWithTheDecision)
{
    // HSe(1, 1) = AP = 0.3 x 0.3 + 0.7 x 0.1 = 0.16 in decimals: meets 0.16,
    // though its double is 0.15999999999999998.
    const DesignInputs tie = Inputs(Model::Binomial, 0.3, 0.9, 0, 0.3, 0, 0.16, 0.9);
    const auto a = FindDesign(tie);
    ASSERT_TRUE(a && a->found);
    EXPECT_LT(a->design.hsens, 0.16);
    EXPECT_NE(DesignParagraph(tie, *a).find("Sample 1 animal and declare the herd positive at 1 or more reactors: "
                                            "herd sensitivity 0.1600, herd specificity 0.9000."),
              std::string::npos)
        << DesignParagraph(tie, *a);

    // 1 - 0.5^n never reaches 1, though its double is 1 from n = 54 on.
    const DesignInputs one = Inputs(Model::Binomial, 1.0, 1.0, 0, 0.5, 1000, 1.0, 0.95);
    const auto b = FindDesign(one);
    ASSERT_TRUE(b && !b->found);
    EXPECT_EQ(b->best.hsens, 1.0);
    EXPECT_NE(DesignParagraph(one, *b).find("the best herd sensitivity at the target specificity is 0.9999,"),
              std::string::npos)
        << DesignParagraph(one, *b);

    // Target specificity 1 with Sp below 1: c(n) = n + 1 for every n.
    const DesignInputs never = Inputs(Model::Exact, 0.9, 0.99, 50, 0.01, 0, 0.95, 1.0);
    const auto c = FindDesign(never);
    ASSERT_TRUE(c && !c->found);
    EXPECT_NE(Flat(DesignParagraph(never, *c))
                  .find("is 0.0000, with 1 animal at 2 or more reactors: a cut-point above the sample size, so the "
                        "herd is then never declared positive."),
              std::string::npos)
        << DesignParagraph(never, *c);

    // A herd of one, target sensitivity 0: met by never declaring it positive.
    const DesignInputs single = Inputs(Model::Exact, 1.0, 0.5, 1, 1.0, 0, 0.0, 1.0);
    const auto d = FindDesign(single);
    ASSERT_TRUE(d && d->found);
    const std::string text = DesignParagraph(single, *d);
    EXPECT_NE(text.find("a herd of 1 animal with 1 infected"), std::string::npos) << text;
    EXPECT_NE(text.find("Sample 1 animal and declare the herd positive at 2 or more reactors (a cut-point above the "
                        "sample size, so the herd is then never declared positive): herd sensitivity 0.0000"),
              std::string::npos)
        << text;
}

// The aligned table follows the same rule at 12 decimals; the CSV keeps every
// digit and meets_targets says the decision.
TEST(DesignText, TheTablesValuesAgreeWithTheirVerdicts)
{
    const DesignInputs one = Inputs(Model::Binomial, 1.0, 1.0, 0, 0.5, 60, 1.0, 0.95);
    const auto rows = pravex::design::DesignTable(one);
    ASSERT_TRUE(rows);
    const DesignRow& last = rows->back();
    ASSERT_EQ(last.hsens, 1.0);
    ASSERT_FALSE(last.meets);
    EXPECT_EQ(DesignTableTextRow(last, one),
              "         60          1    0.999999999999    1.000000000000              0\n");
    EXPECT_EQ(DesignTableCsvRow(last), "60,1,1,1,0\n");

    const DesignInputs tie = Inputs(Model::Binomial, 0.3, 0.9, 0, 0.3, 1, 0.16, 0.9);
    const DesignRow first = pravex::design::DesignTable(tie)->front();
    ASSERT_TRUE(first.meets);
    EXPECT_EQ(DesignTableTextRow(first, tie),
              "          1          1    0.160000000000    0.900000000000              1\n");
    EXPECT_EQ(DesignTableCsvRow(first), "1,1,0.15999999999999998,0.90000000000000002,1\n");
}

// The tail carried over n and k stays within its stated bound of Boost.Math's
// (and so decides as the rows do): the binomial and hypergeometric free
// laws at specificity 0.5 and 0.99, walked as the pass walks them (k = c(n) - 1)
// over thousands of sizes without a fresh row.
TEST(Design, TheCarriedTailStaysWithinItsBound)
{
    for (const DesignInputs& in : {Inputs(Model::Binomial, 0.9, 0.5, 0, 0.01, 6000),
                                   Inputs(Model::Hypergeometric, 0.9, 0.5, 20'000, 0.01, 6000),
                                   Inputs(Model::Binomial, 0.9, 0.99, 0, 0.01, 6000),
                                   Inputs(Model::Hypergeometric, 0.9, 0.99, 20'000, 0.01, 6000)}) {
        const DesignEvaluator ev(in);
        const HerdFigures f = ev.figures();
        pravex::design::CarriedTail tail(ev, DesignEvaluator::Herd::Free);
        int k = 0, checked = 0;
        ASSERT_TRUE(tail.Anchor(1, k));
        for (int n = 2; n <= 6000; ++n) {
            tail.NextSize();
            const auto lower = [&](int kk) {
                return in.model == Model::Hypergeometric ? HypergeometricLower(in.herd, f.freePositives, n, kk)
                                                         : 1 - BinomialUpper(n, f.falsePositive, kk + 1);
            };
            if (ev.Hsp(n, k + 1) < in.targetSpec) {  // c(n) by the rows, as the pass follows it
                ++k;
                tail.NextCut();
            }
            ASSERT_TRUE(tail.Valid()) << n;
            if (n % 97 != 0) continue;
            ++checked;
            // Boost.Math's own error, some 1e-15, beside the stated bound.
            ASSERT_LE(std::fabs(tail.Lower() - lower(k)), tail.Error() + 1e-14L)
                << ModelName(in.model) << " n " << n << " k " << k;
        }
        EXPECT_LT(tail.Error(), 1e-13L);  // a bound that decides almost everywhere
        EXPECT_GT(checked, 50);
    }
}

}  // namespace

namespace {

// The band estimate at every run's end holds its stated bound against the
// evaluator, and at some of them against Boost.Math's distributions mixed
// as the model states; it reaches the regime of many infected in the
// sample (beyond the 48 the triangle of every count handles) at
// specificity 0.5, where cut-points lie a size or two apart, and at 0.9.
TEST(Design, TheBandEstimateHoldsItsBound)
{
    struct Case {
        DesignInputs in;
        int manyInfectedFrom;  // n from which the sample holds more than 48 infected on average
    };
    for (const Case& k : {Case{Inputs(Model::Exact, 0.9, 0.5, 20'000, 0.01, 3000), 4800},
                          Case{Inputs(Model::Exact, 0.7, 0.6, 5000, 0.05, 2500), 960},
                          Case{Inputs(Model::Exact, 0.9, 0.9, 3000, 0.05, 3000), 960},
                          Case{Inputs(Model::Exact, 0.999, 0.5, 100'000, 0.0003, 4000), 160'000},
                          Case{Inputs(Model::Exact, 0.9, 0.5, 1'000'000, 0.00003, 4000), 1'600'000}}) {
        SCOPED_TRACE(::testing::Message() << "Se " << k.in.sens << " Sp " << k.in.spec << " N " << k.in.herd << " p "
                                          << k.in.prevalence);
        const DesignEvaluator ev(k.in);
        const auto sweep = SweepRuns(ev, k.in.maxSample, [] { return false; }, [](std::int32_t) {});
        ASSERT_TRUE(sweep);
        const pravex::design::ExactEstimate exact(ev);
        int known = 0, many = 0, boost = 0;
        for (std::size_t i = 0; i < sweep->runs.size(); ++i) {
            const pravex::design::Run& run = sweep->runs[i];
            const RunEstimate e = exact.At(sweep->freeTails[i], sweep->backs[i]);
            if (!e.Known()) continue;
            ++known;
            many += run.end >= k.manyInfectedFrom ? 1 : 0;
            ASSERT_LE(e.error, 1e-8L) << run.end;  // tight enough to settle runs
            ASSERT_LE(std::fabs(e.hse - ev.Hse(run.end, run.cut)), e.error) << run.end << " " << run.cut;
            if (i % 211 != 0) continue;
            ++boost;
            // Boost.Math's own error, some 1e-15 per term, beside the bound.
            EXPECT_LE(std::fabs(e.hse - MixtureFromBoost(k.in, ev.figures(), run.end, run.cut)), e.error + 1e-12L)
                << run.end;
        }
        EXPECT_GT(known, static_cast<int>(sweep->runs.size()) * 9 / 10);
        if (k.manyInfectedFrom < k.in.maxSample) {
            EXPECT_GT(many, 0);
        }
        EXPECT_GT(boost, 0);
    }
}

// Where the sample holds many infected and the cut-points lie close
// together, the search settles runs by the band's estimates: its answer is
// still its own table's, over seeded random inputs (meeting and not), and
// for a herd of 100,000 with some 80 infected in the largest sample (the
// Design window's case made smaller).
TEST(Design, SearchAgreesWithItsOwnTableWithManyInfected)
{
    std::mt19937 pick(20261226);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto proportion = [&](double lo, double hi) { return std::round((lo + (hi - lo) * unit(pick)) * 1000) / 1000; };
    std::vector<DesignInputs> cases{Inputs(Model::Exact, 0.9, 0.5, 100'000, 0.004, 20'000)};
    for (int trial = 0; trial < 40; ++trial) {
        const int herd = 500 + static_cast<int>(unit(pick) * 4000);
        cases.push_back(Inputs(Model::Exact, proportion(0.5, 1.0), proportion(0.4, 0.7), herd, proportion(0.01, 0.2),
                               herd, proportion(0.3, 0.99), proportion(0.8, 0.99)));
    }
    int found = 0;
    for (const DesignInputs& in : cases) {
        SCOPED_TRACE(::testing::Message() << "Se " << in.sens << " Sp " << in.spec << " N " << in.herd << " p "
                                          << in.prevalence << " targets " << in.targetSens << "/" << in.targetSpec);
        found += SearchAgreesWithItsOwnTable(in) != TableAgreement::NoneMeets ? 1 : 0;
    }
    EXPECT_GT(found, 5);
    EXPECT_LT(found, 38);
}

// A likely cut-point only orders the search: before, at and after the
// answer's (439 at herd 1500: the CLI's answer), off the runs, or where
// nothing meets, the answer is the same bits. A search that took the hint
// for a floor (skipping the runs before it) would answer 440's run at 440.
TEST(DesignSearch, LikelyCutNeverChangesTheAnswer)
{
    struct Case {
        int herd;
        std::vector<std::int32_t> cuts;
    };
    const std::vector<Case> cases = {
        {1500, {1, 100, 438, 439, 440, 441, 700, 1500, 100000, -5}},  // found at n 1031, c 439
        {1000, {1, 300, 526, 527, 1000}},                              // nothing meets
    };
    for (const Case& c : cases) {
        DesignInputs in;
        in.model = Model::Exact;
        in.herd = c.herd;
        in.prevalence = 0.1;
        in.sens = 0.9;
        in.spec = c.herd == 1500 ? 0.6 : 0.5;
        DesignControl plain;
        plain.threads = 1;
        const auto want = FindDesign(in, plain);
        ASSERT_TRUE(want);
        for (const std::int32_t cut : c.cuts) {
            SCOPED_TRACE(testing::Message() << "herd " << c.herd << " likely cut " << cut);
            DesignControl hinted = plain;
            hinted.likelyCut = cut;
            const auto got = FindDesign(in, hinted);
            ASSERT_TRUE(got);
            EXPECT_EQ(got->found, want->found);
            for (const auto& [g, w] : {std::pair{got->design, want->design}, std::pair{got->best, want->best}}) {
                EXPECT_EQ(g.sampleSize, w.sampleSize);
                EXPECT_EQ(g.cutPoint, w.cutPoint);
                EXPECT_EQ(pravex::testsupport::Bits(g.hsens), pravex::testsupport::Bits(w.hsens));
                EXPECT_EQ(pravex::testsupport::Bits(g.hspec), pravex::testsupport::Bits(w.hspec));
            }
            EXPECT_EQ(got->allLargerMeetFrom, want->allLargerMeetFrom);
        }
    }
}

}  // namespace
