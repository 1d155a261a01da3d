// The fast engine against the reference: the same terms bit for bit, the
// same report bytes for every scenario and thread count, and the size known
// in advance.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_bin_float.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <string>
#include <vector>

#include "cpus/cpus.h"
#include "report/csvtable.h"
#include "report/engine/certified.h"
#include "report/engine/doubletail.h"
#include "report/engine/fastformat.h"
#include "report/engine/fastreport.h"
#include "numberfields/numberfields.h"
#include "report/engine/fastterms.h"
#include "report/reference/report.h"
#include "scenario/scenariofile.h"
#include "support/testsupport.h"

namespace pravex {
namespace {

constexpr std::size_t kUnbounded = std::size_t{1} << 30;
constexpr unsigned kThreadCounts[] = {1, 2, 7};

using testsupport::Bits;
using testsupport::LongDoubleFromBits;

// A Wide's significand bits and its exponent carried apart.
std::string Bits(const Wide& w) { return Bits(w.mantissa()) + " e" + std::to_string(w.exponent()); }

// ---------------------------------------------------------------- terms

// v rounded to a 53-bit significand, nearest even, by bit manipulation: a
// second way to Wide's Stored on a plain zero or normal x87 value, to check
// the engine's rounding by precision control against.
long double StoredExtended(long double v)
{
    std::uint64_t sig = 0;
    std::uint16_t se = 0;
    std::memcpy(&sig, &v, 8);
    std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);
    // Adding 0x3FF plus the lowest kept bit carries into bit 11 exactly when
    // the dropped 11 bits exceed half, or equal half with an odd kept part.
    std::uint64_t rounded = 0;
    const bool carried = __builtin_add_overflow(sig, 0x3FFu + ((sig >> 11) & 1u), &rounded);
    rounded &= ~std::uint64_t{0x7FF};
    if (carried) {
        rounded = std::uint64_t{1} << 63;
        se = static_cast<std::uint16_t>(se + 1);
    }
    long double out = 0;
    std::memcpy(&out, &rounded, 8);
    std::memcpy(reinterpret_cast<char*>(&out) + 8, &se, 2);
    return out;
}

// One term through the engine's lanes.
Wide HypergeometricTermFast(Count N, Count n, Count D, Count x)
{
    Wide out;
    HypergeometricTermsFast(N, n, &D, x, 1, &out);
    return out;
}

Wide BinomialTermFromPowers(Count n, Count k, Wide pk, Wide qnk)
{
    Wide out;
    BinomialTermsFromPowers(n, k, &pk, &qnk, 1, &out);
    return out;
}

TEST(StoredRounding, BitsAndPrecisionControlRoundLikeWideStoredIncludingTiesAndCarries)
{
    constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
    constexpr std::uint16_t kOne = 16383;  // biased exponent of [1, 2)
    // Significands whose dropped 11 bits sit on either side of half, on
    // half with an even and an odd kept part, and the carry out of the top.
    const std::vector<std::uint64_t> edges = {
        kTop,         kTop | 0x3FF,  kTop | 0x400, kTop | 0x401,  kTop | 0xC00,
        kTop | 0xBFF, kTop | 0x7FF,  ~std::uint64_t{0}, ~std::uint64_t{0} - 0x3FF,
        ~std::uint64_t{0} - 0x400,  ~std::uint64_t{0x7FF} | 0x400};
    std::vector<long double> values;
    for (std::uint64_t sig : edges)
        for (std::uint16_t se : {kOne, std::uint16_t(kOne + 5000), std::uint16_t(kOne - 9000),
                                  std::uint16_t(0x8000 | kOne)})
            values.push_back(LongDoubleFromBits(sig, se));
    values.push_back(0.0L);
    std::mt19937_64 random(20261221);
    std::uniform_int_distribution<int> exponent(kOne - 12000, kOne + 12000);
    for (int i = 0; i < 20000; ++i)
        values.push_back(LongDoubleFromBits(random() | kTop, static_cast<std::uint16_t>(exponent(random))));
    const StoreControl control = CurrentStoreControl();
    for (long double v : values) {
        const Wide expected = Stored(Wide(v) * Wide(1.0L));
        ASSERT_EQ(Bits(Wide(StoredExtended(v)) * Wide(1.0L)), Bits(expected)) << "input " << Bits(Wide(v));
        ASSERT_EQ(Bits(Wide(StoredByPrecision(v, control)) * Wide(1.0L)), Bits(expected)) << "input " << Bits(Wide(v));
        // The steps: each operation rounded to 64 bits, then stored.
        const long double f = 1 + static_cast<long double>(random() % 10000), g = 1 + static_cast<long double>(random() % 10000);
        ASSERT_EQ(Bits(Wide(MulDivStored(v, f, g, control)) * Wide(1.0L)), Bits(Stored(Wide(f) * Wide(v) / Wide(g))));
        ASSERT_EQ(Bits(Wide(DivMulStored(v, g, f, control)) * Wide(1.0L)), Bits(Stored(Wide(v) / Wide(g) * Wide(f))));
    }
    // The thread's control word is as it was.
    EXPECT_EQ(CurrentStoreControl().arithmetic, control.arithmetic);
}

// log2 of C(D, x) C(N - D, n - x): above 1024 the numerator the term builds
// first is beyond the largest double.
double NumeratorLog2(int N, int n, int D, int x)
{
    const auto logChoose = [](int a, int b) { return std::lgamma(a + 1.0) - std::lgamma(b + 1.0) - std::lgamma(a - b + 1.0); };
    if (x > D || n - x > N - D || n - x < 0) return 0;
    return (logChoose(D, x) + logChoose(N - D, n - x)) / std::log(2.0);
}

TEST(HypergeometricTermFast, SameBitsAsTheReferenceTerm)
{
    struct Range {
        int herdLow, herdHigh, sampleHigh, cases;
    };
    // Small herds, middle herds, and herds where the numerator leaves the
    // double range (N - D = 9000 with n - x = 150 already does).
    const Range ranges[] = {{1, 40, 40, 3000}, {100, 2000, 2000, 400}, {5000, 10000, 600, 300}, {9000, 10000, 10000, 40}};
    std::mt19937 random(4);
    int checked = 0, beyondDouble = 0;
    for (const Range& range : ranges) {
        for (int i = 0; i < range.cases; ++i) {
            const int N = std::uniform_int_distribution<int>(range.herdLow, range.herdHigh)(random);
            const int n = std::uniform_int_distribution<int>(0, std::min(N, range.sampleHigh))(random);
            const int D = std::uniform_int_distribution<int>(0, N)(random);
            // x near its mean, where the terms are largest, or anywhere.
            const int mean = static_cast<int>(static_cast<long long>(n) * D / std::max(N, 1));
            const int x = i % 2 ? std::uniform_int_distribution<int>(0, n)(random)
                                : std::clamp(mean + std::uniform_int_distribution<int>(-3, 3)(random), 0, n);
            const auto c = [](int v) { return static_cast<Count>(v); };
            const Wide expected = HypergeometricTermWide(c(N), c(n), c(D), c(x));
            const Wide actual = HypergeometricTermFast(c(N), c(n), c(D), c(x));
            ASSERT_EQ(Bits(actual), Bits(expected)) << N << " " << n << " " << D << " " << x;
            // The same term in a lane beside others of the same row.
            std::array<Count, kMaxTermLanes> lanesD{};
            for (Count& d : lanesD) d = c(std::clamp(D + std::uniform_int_distribution<int>(-40, 40)(random), 0, N));
            const std::size_t at = static_cast<std::size_t>(i) % lanesD.size();
            lanesD[at] = c(D);
            std::array<Wide, kMaxTermLanes> lanesOut;
            HypergeometricTermsFast(c(N), c(n), lanesD.data(), c(x), kMaxTermLanes, lanesOut.data());
            ASSERT_EQ(Bits(lanesOut[at]), Bits(expected)) << "lane " << at;
            if (i % 16 == 0) {
                for (std::size_t j = 0; j < lanesD.size(); ++j)
                    ASSERT_EQ(Bits(lanesOut[j]), Bits(HypergeometricTermWide(c(N), c(n), lanesD[j], c(x)))) << "lane " << j;
            }
            ++checked;
            if (NumeratorLog2(N, n, D, x) > 1024) ++beyondDouble;
        }
    }
    // Zero terms: more positives than test-positive animals, more negatives
    // than negative animals, more positives than animals sampled.
    for (auto [N, n, D, x] : {std::array<int, 4>{10, 5, 2, 3}, {10, 5, 9, 3}, {10, 5, 5, 6}, {0, 0, 0, 0}, {10, 5, 0, 0}})
        EXPECT_EQ(Bits(HypergeometricTermFast(Count(N), Count(n), Count(D), Count(x))),
                  Bits(HypergeometricTermWide(Count(N), Count(n), Count(D), Count(x))));
    // Figures printed for the term: 0.359865 for (90, 10, 5, 1).
    EXPECT_NEAR(HypergeometricTermFast(90, 10, 5, 1).ToDouble(), 0.359865, 5e-7);
    EXPECT_GT(beyondDouble, 50) << "the herds beyond the double range were not reached";
    EXPECT_GT(checked, 3000);
}

TEST(BinomialTermFromPowers, SameBitsAsTheReferenceTerm)
{
    std::mt19937 random(11);
    std::vector<std::array<int, 2>> nk;
    for (int i = 0; i < 600; ++i) {
        const int n = std::uniform_int_distribution<int>(0, i < 500 ? 300 : 3000)(random);
        nk.push_back({n, std::uniform_int_distribution<int>(0, n + 3)(random)});  // a few k > n
    }
    nk.push_back({1100, 550});   // power product 2^-1100: below the double range
    nk.push_back({10000, 5000});  // 2^-10000: beyond Wide's plain window
    nk.push_back({9000, 100});
    const std::array<double, 8> ps = {0.0, 1.0, 0.5, 0.05, 0.001, 0.999, 0.135, 0.0475};
    int checked = 0;
    for (auto [n, k] : nk) {
        const Count cn = static_cast<Count>(n), ck = static_cast<Count>(k);
        std::array<Wide, 8> pk, qnk, expected;
        for (std::size_t j = 0; j < ps.size(); ++j) {
            pk[j] = IntPower(ps[j], ck);
            qnk[j] = IntPower(static_cast<double>(1.0L - ps[j]), static_cast<Count>(n - k));
            expected[j] = BinomialTerm(cn, ck, ps[j]);
            ASSERT_EQ(Bits(BinomialTermFromPowers(cn, ck, pk[j], qnk[j])), Bits(expected[j])) << n << " " << k << " " << ps[j];
            ++checked;
        }
        // Side by side: the first six values, then the last six.
        for (std::size_t first : {std::size_t{0}, ps.size() - kMaxTermLanes}) {
            std::array<Wide, kMaxTermLanes> out;
            BinomialTermsFromPowers(cn, ck, &pk[first], &qnk[first], kMaxTermLanes, out.data());
            for (std::size_t j = 0; j < out.size(); ++j)
                ASSERT_EQ(Bits(out[j]), Bits(expected[first + j])) << n << " " << k << " " << ps[first + j];
        }
    }
    // BinomialTerm(10, 0, 0.05) = 0.95^10 = 0.598737 to six places.
    EXPECT_NEAR(BinomialTermFromPowers(10, 0, IntPower(0.05, 0), IntPower(0.95, 10)).ToDouble(), 0.598737, 5e-7);
    EXPECT_EQ(checked, 8 * 603);
}

// ---------------------------------------------------------------- rows

TEST(FormatProbabilityField, SameTextAsFormatFixed)
{
    std::vector<long double> values = {0.0L, -0.0L, 1.0L, 0.5L, 0.0625L, 0.3125L, 0.9995L, 0.00004L, -0.00004L,
                                       1.0000001L, 2.0L, -1.0L, 1e-300L, 0.999999999999L};
    // Every rounding boundary (m + 0.5) / 1000 as the nearest double and the
    // nearest extended value, and a few units in the last place around them.
    for (int m = 0; m < 1000; ++m) {
        const long double extended = (m + 0.5L) / 1000.0L;
        const double nearest = static_cast<double>((m + 0.5L) / 1000.0L);
        for (long double base : {extended, static_cast<long double>(nearest)}) {
            long double below = base, above = base;
            for (int step = 0; step < 4; ++step) {
                values.push_back(below);
                values.push_back(above);
                below = std::nextafter(below, 0.0L);
                above = std::nextafter(above, 1.0L);
            }
        }
        values.push_back(static_cast<double>(std::nextafter(nearest, 0.0)));
        values.push_back(static_cast<double>(std::nextafter(nearest, 1.0)));
    }
    std::mt19937_64 random(99);
    for (int i = 0; i < 20000; ++i) {
        const long double v = static_cast<long double>(random() >> 1) / 9223372036854775808.0L;
        values.push_back(v);
        values.push_back(static_cast<double>(v));
        values.push_back(1.0L - static_cast<double>(v));  // how the HSENS values are formed
    }
    for (long double v : values) ASSERT_EQ(FormatProbabilityField(v), FormatFixed(v, 10, 3)) << static_cast<double>(v);
    TableRow row;
    row.n = 10000;
    row.hspec = 0.0625;
    row.hsens = {0.0L, 1.0L, 0.4999999L, 1.0L - 0.95, 0.0005L};
    EXPECT_EQ(FormatTableRowFast(row), FormatTableRow(row));
}

// ---------------------------------------------------------------- reports

struct ScenarioCase {
    const char* name;
    int protocol;  // Distributions item index
    double sens, spec;
    int startSam, stopSam, stepSam, popSize;
    std::array<double, kPrevalenceCount> prev;
    int startCut, stopCut;
};

constexpr int kWith = 0, kWithout = 1;
constexpr std::array<double, kPrevalenceCount> kDefaultPrev{0.01, 0.02, 0.03, 0.04, 0.05};

// The case's numbers written into the fields as a loaded scenario file writes
// them (the write semantics of each field).
Scenario MakeScenario(const ScenarioCase& c)
{
    Scenario s;
    s.Distributions = c.protocol;
    ApplyRecord({c.sens, c.spec, c.startSam, c.stopSam, c.stepSam, c.popSize, c.prev, c.startCut, c.stopCut}, s);
    return s;
}

const std::vector<ScenarioCase>& NamedCases()
{
    static const std::vector<ScenarioCase> cases = {
        {"defaults", kWithout, 0.5, 0.95, 10, 80, 10, 90, kDefaultPrev, 1, 10},
        {"defaults binomial", kWith, 0.5, 0.95, 10, 80, 10, 90, kDefaultPrev, 1, 10},
        {"worked binomial table", kWith, 0.9, 0.95, 10, 35, 10, 90, {0.1, 0.2, 0.3, 0.4, 0.5}, 2, 2},
        {"single row", kWithout, 0.5, 0.95, 40, 40, 10, 90, kDefaultPrev, 1, 10},
        {"single row binomial", kWith, 0.5, 0.95, 40, 40, 10, 90, kDefaultPrev, 1, 10},
        {"single section", kWithout, 0.7, 0.9, 10, 90, 7, 100, {0.1, 0.2, 0.3, 0.4, 0.5}, 5, 5},
        {"single section binomial", kWith, 0.7, 0.9, 10, 90, 7, 100, {0.1, 0.2, 0.3, 0.4, 0.5}, 5, 5},
        {"cuts above the sample sizes", kWithout, 0.8, 0.9, 5, 20, 5, 30, {0.1, 0.3, 0.5, 0.7, 0.9}, 1, 30},
        {"cuts above the sample sizes binomial", kWith, 0.8, 0.9, 5, 20, 5, 30, {0.1, 0.3, 0.5, 0.7, 0.9}, 1, 30},
        {"start cut above 1", kWithout, 0.6, 0.97, 20, 100, 20, 150, {0.05, 0.1, 0.15, 0.2, 0.25}, 7, 12},
        {"start cut above 1 binomial", kWith, 0.6, 0.97, 20, 100, 20, 150, {0.05, 0.1, 0.15, 0.2, 0.25}, 7, 12},
        {"start cut far above 1 binomial", kWith, 0.5, 0.8, 50, 200, 50, 300, kDefaultPrev, 40, 44},
        {"specificity and sensitivity 1, prevalence 0 and 1", kWithout, 1.0, 1.0, 1, 100, 9, 100, {0.0, 0.25, 0.5, 0.75, 1.0}, 1, 12},
        {"specificity and sensitivity 1, prevalence 0 and 1 binomial", kWith, 1.0, 1.0, 1, 100, 9, 100, {0.0, 0.25, 0.5, 0.75, 1.0}, 1, 12},
        {"specificity 0", kWithout, 0.3, 0.0, 2, 20, 3, 20, {0.0, 0.1, 0.5, 0.9, 1.0}, 1, 8},
        {"specificity 0 binomial", kWith, 0.3, 0.0, 2, 20, 3, 20, {0.0, 0.1, 0.5, 0.9, 1.0}, 1, 8},
        {"halves to even", kWithout, 1.0, 1.0, 1, 10, 4, 10, {0.25, 0.75, 0.35, 0.5, 0.05}, 1, 4},
        // Every power product is 2^-1100, far below the double range.
        {"underflow regime binomial", kWith, 0.5, 0.5, 1090, 1100, 10, 1100, kDefaultPrev, 549, 552},
        // C(N - D, n - x) beyond the largest double.
        {"overflow regime", kWithout, 0.5, 0.95, 200, 400, 100, 9500, kDefaultPrev, 1, 3},
        {"overflow regime largest herd", kWithout, 0.9, 0.9, 300, 300, 1, 10000, {0.1, 0.2, 0.3, 0.4, 0.5}, 28, 30},
        {"start cut above stop cut", kWithout, 0.5, 0.95, 10, 80, 10, 90, kDefaultPrev, 5, 3},
        {"start cut above stop cut binomial", kWith, 0.5, 0.95, 10, 80, 10, 90, kDefaultPrev, 5, 3},
        {"start sample above stop sample", kWithout, 0.5, 0.95, 50, 20, 10, 90, kDefaultPrev, 1, 3},
        {"largest sample size", kWith, 0.999, 0.999, 10000, 10000, 1, 10000, {0.001, 0.002, 0.5, 0.998, 0.999}, 1, 2},
        {"no protocol selected", -1, 0.5, 0.95, 10, 80, 10, 90, kDefaultPrev, 1, 3},
    };
    return cases;
}

// The options with sectionStarted keeping the report's CurrentCut in `cut`,
// as the desktop program's report job keeps it.
FastReportOptions KeepingCut(Count& cut, FastReportOptions options = {})
{
    options.sectionStarted = [&cut](Count started) { cut = started; };
    return options;
}

struct Built {
    std::string text;
    SectionIndex sections;
    Count cut = -99;
    bool failed = false;
    std::string error;
};

Built Reference(const Scenario& s, std::size_t capacity = kUnbounded)
{
    BoundedReportLines lines(capacity);
    Built built;
    try {
        BuildReport(ResolvePlan(s), lines, built.cut);
    } catch (const ReportError& e) {
        built.failed = true;
        built.error = e.what();
    }
    built.text = lines.Text();
    built.sections = lines.Sections();
    return built;
}

Built Fast(const Scenario& s, unsigned threads, std::size_t capacity = kUnbounded)
{
    BoundedReportLines lines(capacity);
    Built built;
    FastReportOptions options;
    options.threads = threads;
    try {
        BuildReportFast(ResolvePlan(s), lines, KeepingCut(built.cut, options));
    } catch (const ReportError& e) {
        built.failed = true;
        built.error = e.what();
    }
    built.text = lines.Text();
    built.sections = lines.Sections();
    return built;
}

void ExpectSameReport(const Scenario& s, const std::string& label)
{
    const Built expected = Reference(s);
    ASSERT_FALSE(expected.failed);
    for (unsigned threads : kThreadCounts) {
        const Built actual = Fast(s, threads);
        ASSERT_FALSE(actual.failed) << label;
        ASSERT_EQ(actual.text.size(), expected.text.size()) << label << ", threads " << threads;
        ASSERT_TRUE(actual.text == expected.text) << label << ", threads " << threads;
        EXPECT_EQ(actual.cut, expected.cut) << label << ", threads " << threads;
        EXPECT_TRUE(actual.sections == expected.sections) << label << ", threads " << threads;
    }
}

TEST(FastReport, GoldenReportsByteForByte)
{
    const struct {
        const char* file;
        Scenario scenario;
    } cases[] = {
        {testsupport::kGoldenDefault, Scenario()},
        {testsupport::kGoldenWorkedBinomial, testsupport::WorkedBinomial("1", "3")},
    };
    for (const auto& c : cases) {
        const std::string golden = testsupport::GoldenText(c.file);
        for (unsigned threads : kThreadCounts) {
            const Built actual = Fast(c.scenario, threads);
            EXPECT_FALSE(actual.failed) << c.file;
            EXPECT_TRUE(actual.text == golden) << c.file << ", threads " << threads << ": differs from the golden file";
        }
    }
}

// The report and the CSV table are the same bytes under a locale that writes
// "0,5": the table's every line keeps its eight columns, its tails below the
// double range included.
TEST(FastReport, ReportAndCsvTheSameInACommaDecimalLocale)
{
    const Scenario tails = MakeScenario({"tails", kWith, 0.5, 0.5, 1000, 1200, 100, 10000, {0.01, 0.1, 0.5, 0.9, 0.99}, 1, 900});
    auto csv = [&tails] {
        BoundedReportLines lines(kUnbounded);
        WriteCsvTable(ResolvePlan(tails), lines);
        return lines.Text();
    };
    const std::string inC = csv();
    const testsupport::InCommaDecimalLocale comma;
    ASSERT_TRUE(comma.Active()) << testsupport::kCommaDecimalMissing;
    EXPECT_TRUE(Fast(Scenario(), 2).text == testsupport::GoldenText(testsupport::kGoldenDefault));
    const std::string inComma = csv();
    EXPECT_TRUE(inComma == inC) << "the CSV table differs";
    std::size_t lines = 0, tiny = 0;
    for (std::size_t start = 0, end; (end = inComma.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = inComma.substr(start, end - start);
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 7) << line;
        tiny += line.find("e-4") != std::string::npos;
        ++lines;
    }
    EXPECT_EQ(lines, 1 + 3 * 900u);
    EXPECT_GT(tiny, 0u);
}

TEST(FastReport, SameBytesAsTheReferenceForNamedScenarios)
{
    for (const ScenarioCase& c : NamedCases()) ExpectSameReport(MakeScenario(c), c.name);
}

TEST(FastReport, SameBytesForEntriesThatReadAsZero)
{
    // A step of 0 (as a damaged file can hold) gives sections without rows;
    // an unreadable start cut-point reads 0, whose section sums no term.
    Scenario step = MakeScenario(NamedCases()[0]);
    step.SetText(FieldId::StepSam, "0");
    ExpectSameReport(step, "step 0");
    Scenario binomialStep = MakeScenario(NamedCases()[1]);
    binomialStep.SetText(FieldId::StepSam, "         0");
    ExpectSameReport(binomialStep, "step 0 binomial");
    for (int protocol : {kWith, kWithout}) {
        Scenario cut = MakeScenario(NamedCases()[0]);
        cut.Distributions = protocol;
        cut.SetText(FieldId::StartCut, "x");
        cut.WriteInt(FieldId::StopCut, 3);
        ExpectSameReport(cut, "start cut unreadable");
    }
}

TEST(FastReport, SameBytesForSeededRandomScenarios)
{
    std::mt19937 random(1982);
    const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Three-decimal reals, with the ends 0 and 1 now and then.
    const auto proportion = [&] {
        const int pick = uniform(0, 9);
        return pick == 0 ? 0.0 : pick == 1 ? 1.0 : uniform(0, 1000) / 1000.0;
    };
    for (int i = 0; i < 300; ++i) {
        ScenarioCase c{"random", uniform(0, 1), proportion(), proportion(), 0, 0, 0, 0, {}, 0, 0};
        c.startSam = uniform(1, 40);
        c.stopSam = c.startSam + uniform(0, 40);
        c.stepSam = uniform(1, 15);
        c.popSize = c.stopSam + uniform(0, 40);
        for (double& p : c.prev) p = proportion();
        c.startCut = uniform(1, 15);
        c.stopCut = c.startCut + uniform(-1, 6);
        const Scenario s = MakeScenario(c);
        ExpectSameReport(s, "random scenario " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
}

TEST(FastReport, FullViewStopsAtTheSameLineAsTheReference)
{
    // Seventy sections of eight rows: several batches, so the view fills up
    // while the next batch is being computed.
    Scenario s = MakeScenario(NamedCases()[0]);
    s.WriteInt(FieldId::StopCut, 70);
    const std::size_t whole = Reference(s).text.size();
    for (std::size_t capacity : {std::size_t{10}, std::size_t{100}, whole / 3, whole / 2 + 7, whole - 1}) {
        const Built expected = Reference(s, capacity);
        ASSERT_TRUE(expected.failed);
        for (unsigned threads : kThreadCounts) {
            const Built actual = Fast(s, threads, capacity);
            EXPECT_TRUE(actual.failed) << capacity;
            EXPECT_EQ(actual.error, kUnableToInsertLine);
            EXPECT_TRUE(actual.text == expected.text) << capacity;
            EXPECT_EQ(actual.cut, expected.cut) << capacity;
            EXPECT_TRUE(actual.sections == expected.sections) << capacity;
        }
    }
}

// The index the writer keeps, read against the text it wrote: each section
// opens with a blank line before "Assumptions: Cut-point = " and its
// cut-point, its head and its rows end on the table's rules, its separator
// closes it, and the sections follow each other to the report's last line.
TEST(FastReport, SectionIndexMatchesTheLinesWritten)
{
    for (const ScenarioCase& c : NamedCases()) {
        const Scenario s = MakeScenario(c);
        if (!CheckScenario(s).empty()) continue;
        const ReportPlan plan = ResolvePlan(s);
        BoundedReportLines lines(kUnbounded);
        BuildReportFast(plan, lines, {});
        const SectionIndex& index = lines.Sections();
        ASSERT_EQ(index.size(), static_cast<std::size_t>(plan.Cuts().Sections())) << c.name;
        std::size_t next = 2;  // after the title and its separator
        Count cut = plan.Cuts().start;
        for (const ReportSection& section : index) {
            const std::string heading(lines.LineView(section.heading));
            EXPECT_EQ(section.first, next) << c.name;
            EXPECT_EQ(section.cut, cut) << c.name;
            EXPECT_EQ(lines.LineView(section.first), "") << c.name;
            EXPECT_EQ(heading.rfind(kAssumptionsLead + FormatInteger(cut, 3) + ",", 0), 0u) << c.name << ": " << heading;
            EXPECT_EQ(lines.LineView(section.head), kRuleLine) << c.name;
            EXPECT_EQ(section.rowsEnd - section.rows, plan.Sizes().size()) << c.name;
            EXPECT_EQ(lines.LineView(section.rowsEnd), kRuleLine) << c.name;
            EXPECT_EQ(lines.LineView(section.end - 1), kSeparatorLine) << c.name;
            next = section.end;
            ++cut;
        }
        EXPECT_EQ(next, lines.Count()) << c.name;
    }
}

TEST(FastReport, CurrentCutIsUntouchedWhenStartIsAboveStop)
{
    Scenario s = MakeScenario(NamedCases()[0]);
    s.WriteInt(FieldId::StartCut, 9);
    s.WriteInt(FieldId::StopCut, 2);
    BoundedReportLines lines(kUnbounded);
    Count cut = 1234;
    BuildReportFast(ResolvePlan(s), lines, KeepingCut(cut));
    EXPECT_EQ(cut, 1234);
    EXPECT_EQ(lines.Count(), 2u);
}

TEST(FastReport, CancelFromTheProgressCallbackStopsAfterThatSection)
{
    for (unsigned threads : kThreadCounts) {
        const Scenario s = MakeScenario(NamedCases()[0]);  // ten sections of eight rows
        std::atomic<bool> cancel{false};
        std::vector<int> sectionsSeen;
        FastReportOptions options;
        options.threads = threads;
        options.cancel = &cancel;
        options.progress = [&](const ReportProgress& p) {
            EXPECT_EQ(p.sectionsTotal, 10);
            EXPECT_EQ(p.rowsTotal, 8);
            EXPECT_LE(p.rowsDone, p.rowsTotal);
            sectionsSeen.push_back(p.sectionsDone);
            if (p.sectionsDone == 3) cancel = true;
        };
        BoundedReportLines lines(kUnbounded);
        Count cut = 0;
        EXPECT_THROW(BuildReportFast(ResolvePlan(s), lines, KeepingCut(cut, options)), ReportCancelled);
        // Title and separator, then three sections of 5 + 5 + 8 + 2 lines.
        EXPECT_EQ(lines.Count(), 2u + 3u * 20u);
        ASSERT_FALSE(sectionsSeen.empty());
        EXPECT_EQ(sectionsSeen.back(), 3);
        EXPECT_TRUE(std::is_sorted(sectionsSeen.begin(), sectionsSeen.end()));
    }
}

TEST(FastReport, CancelSetBeforehandStopsBeforeTheFirstSection)
{
    for (unsigned threads : kThreadCounts) {
        std::atomic<bool> cancel{true};
        FastReportOptions options;
        options.threads = threads;
        options.cancel = &cancel;
        BoundedReportLines lines(kUnbounded);
        Count cut = 77;
        EXPECT_THROW(BuildReportFast(ResolvePlan(MakeScenario(NamedCases()[0])), lines, KeepingCut(cut, options)), ReportCancelled);
        EXPECT_EQ(lines.Count(), 2u);
        EXPECT_EQ(cut, 77);
    }
}

TEST(FastReport, SectionsReachTheSinkBeforeTheReportEnds)
{
    // At each progress report after a section, the sink already holds every
    // line of the sections done: the report streams out.
    const Scenario s = MakeScenario(NamedCases()[1]);
    BoundedReportLines lines(kUnbounded);
    int checks = 0;
    FastReportOptions options;
    options.threads = 2;
    int lastSections = 0;
    options.progress = [&](const ReportProgress& p) {
        if (p.sectionsDone == lastSections) return;
        lastSections = p.sectionsDone;
        EXPECT_EQ(lines.Count(), 2u + static_cast<std::size_t>(p.sectionsDone) * 20u);
        ++checks;
    };
    Count cut = 0;
    BuildReportFast(ResolvePlan(s), lines, KeepingCut(cut, options));
    EXPECT_EQ(checks, 10);
    EXPECT_EQ(cut, 10);
}

// Progress moves by rows within a section: every 1000 rows handed on, in
// the report as in the rows for the CSV table and the charts, whatever the
// engine's speed (the 50 ms reports while it computes come on top).
TEST(FastReport, ProgressMovesByRowsWithinEachSection)
{
    const Scenario s = MakeScenario({"3500 rows", kWithout, 0.5, 0.95, 1, 3500, 1, 10000, kDefaultPrev, 1, 2});
    for (unsigned threads : kThreadCounts) {
        std::vector<std::set<int>> rowsSeen(3);
        FastReportOptions options;
        options.threads = threads;
        options.progress = [&](const ReportProgress& p) {
            EXPECT_EQ(p.rowsTotal, 3500);
            EXPECT_LE(p.rowsDone, p.rowsTotal);
            ASSERT_LT(p.sectionsDone, 3);
            rowsSeen[static_cast<std::size_t>(p.sectionsDone)].insert(p.rowsDone);
        };
        BoundedReportLines lines(kUnbounded);
        Count cut = 0;
        BuildReportFast(ResolvePlan(s), lines, KeepingCut(cut, options));
        for (std::size_t section = 0; section < 2; ++section)
            for (int rows : {1000, 2000, 3000})
                EXPECT_TRUE(rowsSeen[section].count(rows)) << "report, section " << section << ", row " << rows;
        for (auto& seen : rowsSeen) seen.clear();
        ForEachAccurateRow(ResolvePlan(s), [](Count, const AccurateRow&) {}, options);
        for (std::size_t section = 0; section < 2; ++section)
            for (int rows : {1000, 2000, 3000})
                EXPECT_TRUE(rowsSeen[section].count(rows)) << "accurate rows, section " << section << ", row " << rows;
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

class RefusedThreads {
public:
    explicit RefusedThreads(int allowed) : before_((allowedStarts = allowed, startedThreads = 0, SetThreadFactory(&Refusing))) {}
    ~RefusedThreads() { SetThreadFactory(before_); }
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;

private:
    ThreadFactory before_;
};

// Threads that cannot start mean fewer threads, none at all included (the
// writing thread then computes): the same bytes as the reference, and a
// cancel still ends the report.
TEST(FastReport, ThreadsThatCannotStartMeanFewerDownToTheWritingThread)
{
    for (int allowed : {0, 1, 3}) {
        const RefusedThreads refused(allowed);
        for (const ScenarioCase& c : NamedCases()) {
            const Built expected = Reference(MakeScenario(c));
            allowedStarts = allowed;
            startedThreads = 0;
            const Built actual = Fast(MakeScenario(c), 7);
            EXPECT_LE(startedThreads.load(), allowed);
            EXPECT_TRUE(actual.text == expected.text) << c.name << ", " << allowed << " threads allowed";
            EXPECT_EQ(actual.failed, expected.failed) << c.name;
            if (HasFailure()) return;
        }

        allowedStarts = allowed;
        std::atomic<bool> cancel{false};
        FastReportOptions options;
        options.threads = 7;
        options.cancel = &cancel;
        options.progress = [&](const ReportProgress& p) {
            if (p.sectionsDone == 3) cancel = true;
        };
        BoundedReportLines lines(kUnbounded);
        Count cut = 0;
        EXPECT_THROW(BuildReportFast(ResolvePlan(MakeScenario(NamedCases()[0])), lines, KeepingCut(cut, options)), ReportCancelled);
        EXPECT_EQ(lines.Count(), 2u + 3u * 20u) << allowed << " threads allowed";
    }
    // With none allowed, none ran: the writing thread computed every row.
    const RefusedThreads none(0);
    EXPECT_TRUE(Fast(MakeScenario(NamedCases()[1]), 7).text == Reference(MakeScenario(NamedCases()[1])).text);
    EXPECT_EQ(startedThreads.load(), 0);
}

// ---------------------------------------------------------------- size

TEST(PredictReportSize, EqualsTheSizeOfTheReferenceReport)
{
    std::vector<Scenario> scenarios;
    for (const ScenarioCase& c : NamedCases())
        if (std::string(c.name).find("regime") == std::string::npos) scenarios.push_back(MakeScenario(c));
    // Cut-points across the field's widths: 3 digits, then 4 and 5.
    scenarios.push_back(MakeScenario({"wide cuts", kWithout, 0.5, 0.95, 10, 30, 10, 90, kDefaultPrev, 995, 1003}));
    scenarios.push_back(MakeScenario({"widest cut", kWithout, 0.5, 0.95, 10, 30, 10, 90, kDefaultPrev, 10000, 10000}));
    Scenario step = MakeScenario(NamedCases()[0]);
    step.SetText(FieldId::StepSam, "0");
    scenarios.push_back(step);
    std::mt19937 random(7);
    const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int i = 0; i < 200; ++i) {
        ScenarioCase c{"random", uniform(0, 1), uniform(0, 1000) / 1000.0, uniform(0, 1000) / 1000.0, 0, 0, 0, 0, {}, 0, 0};
        c.startSam = uniform(1, 30);
        c.stopSam = c.startSam + uniform(-2, 30);
        c.stepSam = uniform(1, 10);
        c.popSize = uniform(1, 10000);
        for (double& p : c.prev) p = uniform(0, 1000) / 1000.0;
        c.startCut = uniform(1, 3);
        c.stopCut = c.startCut + uniform(-1, 3);
        scenarios.push_back(MakeScenario(c));
    }
    for (const Scenario& s : scenarios) {
        BoundedReportLines lines(kUnbounded);
        Count cut = 0;
        BuildReport(ResolvePlan(s), lines, cut);
        const ReportSize size = PredictReportSize(ResolvePlan(s));
        ASSERT_EQ(size.lines, lines.Count());
        ASSERT_EQ(size.bytes, lines.Text().size());
    }
}

TEST(PredictReportSize, CountsLongReportsWithoutComputingThem)
{
    // 10000 cut-points of 101 rows: 2 + 10000 * (12 + 101) lines, each
    // followed by two bytes. By the lines' printed lengths: the empty line,
    // the assumptions line (71 characters with a three-digit cut-point
    // field, one more for 1000 .. 9999 and two more for 10000), 48, 72, 72,
    // the head 69, 25, 64, 65, 69, rows of 65, the rule 69, the separator 72.
    Scenario s = MakeScenario({"long", kWithout, 0.5, 0.95, 100, 10000, 99, 10000, kDefaultPrev, 1, 10000});
    const ReportSize size = PredictReportSize(ResolvePlan(s));
    EXPECT_EQ(size.lines, 2u + 10000u * 113u);
    const std::uint64_t perSection = 2 + 73 + 50 + 74 + 74 + (69 + 25 + 64 + 65 + 69 + 5 * 2) + 101 * 67 + 71 + 74;
    EXPECT_EQ(size.bytes, 18u + 74u + 10000u * perSection + (9000u + 2u) * 1u);
}

// ---------------------------------------------------------------- row values

std::string RowBits(Count cut, const TableRow& row)
{
    std::string bits = std::to_string(cut) + ":" + std::to_string(row.n) + ":" + std::to_string(Bits(row.hspec));
    for (long double v : row.hsens) bits += ":" + Bits(v);
    return bits;
}

// The machine-readable rows carry the same values, bit for bit, as the
// reference tables compute, in report order; a scenario with many more
// sections than one batch holds shows that each batch's rows are read before
// the next batch overwrites them.
TEST(FastRows, SameValuesAsTheReferenceInReportOrder)
{
    std::vector<ScenarioCase> cases = NamedCases();
    cases.push_back({"many short sections", kWithout, 0.7, 0.9, 60, 60, 1, 80, {0.1, 0.2, 0.3, 0.4, 0.5}, 1, 60});
    cases.push_back({"many short sections binomial", kWith, 0.7, 0.9, 60, 61, 1, 80, {0.1, 0.2, 0.3, 0.4, 0.5}, 1, 61});
    // Cut-points far past every column's mode: the later terms no longer
    // change the sums, which the engine stops forming.
    cases.push_back({"cut-points far past the mode", kWithout, 0.6, 0.9, 10, 120, 10, 400, {0.01, 0.05, 0.1, 0.2, 0.3}, 1, 100});
    cases.push_back({"cut-points far past the mode binomial", kWith, 0.6, 0.9, 10, 120, 10, 400, {0.01, 0.05, 0.1, 0.2, 0.3}, 1, 100});
    for (const ScenarioCase& c : cases) {
        const Scenario s = MakeScenario(c);
        std::vector<std::string> expected;
        ForEachTableRow(ResolvePlan(s), [&](Count cut, const TableRow& row) { expected.push_back(RowBits(cut, row)); });
        for (unsigned threads : {1u, 3u}) {
            std::vector<std::string> got;
            FastReportOptions options;
            options.threads = threads;
            ForEachTableRowFast(ResolvePlan(s), [&](Count cut, const TableRow& row) { got.push_back(RowBits(cut, row)); }, options);
            EXPECT_EQ(got, expected) << c.name << ", " << threads << " threads";
        }
    }
}

// ---------------------------------------------------------------- certified cells

using Big = boost::multiprecision::number<boost::multiprecision::cpp_bin_float<60>>;

// Binomial terms by the recurrence in 60 digits from the exact (1 - p)^n:
// the tails far more accurate than anything under test.
std::vector<Big> ExactTerms(int n, double p)
{
    const Big P(p), Q = 1 - P;
    std::vector<Big> terms{pow(Q, n)};
    for (int k = 0; k < n; ++k) terms.push_back(terms.back() * (n - k) * P / ((k + 1) * Q));
    return terms;
}

Big ExactUpper(int n, int cut, double p)
{
    const std::vector<Big> terms = ExactTerms(n, p);
    Big sum = 0;
    for (int k = n; k >= cut; --k) sum += terms[static_cast<std::size_t>(k)];
    return sum;
}

std::string FullPrecision(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A binomial scenario whose apparent prevalences are the given p themselves
// (sensitivity and specificity 1), one row and one cut-point.
Scenario BoundaryScenario(int n, int cut, const std::array<double, kPrevalenceCount>& p)
{
    Scenario s = MakeScenario({"boundary", kWith, 1.0, 1.0, n, n, 1, 10000, {0.1, 0.2, 0.3, 0.4, 0.5}, cut, cut});
    for (int k = 1; k <= kPrevalenceCount; ++k) s.SetText(PrevalenceField(k), FullPrecision(p[static_cast<std::size_t>(k - 1)]));
    return s;
}

// Cells within 1e-14 of a rounding boundary where the chain's value and the
// exact one print differently: p found by bisection on the exact HSENS
// (60-digit recurrence) and a scan of the neighbouring doubles, the chain's
// text from BinomialCumulative. Either side of 0.4995, 0.6675, 0.9995,
// 0.0015 and 0.5005.
struct BoundaryCell {
    int n, cut;
    double p;
    const char* chainText;  // HSENS as the reference prints it
    const char* exactText;  // the exact HSENS to three decimals
};
constexpr BoundaryCell kBoundaryCells[] = {
    {300, 60, 0x1.96d0ac8cb7d5fp-3, "0.500", "0.499"},   {300, 60, 0x1.96d0ac8cb7d61p-3, "0.499", "0.500"},
    {300, 60, 0x1.ab894a19310a7p-3, "0.668", "0.667"},   {300, 60, 0x1.ab894a19310a9p-3, "0.667", "0.668"},
    {2000, 350, 0x1.a19159fd7a9e6p-3, "1.000", "0.999"}, {2000, 350, 0x1.34616be63ec2ep-3, "0.002", "0.001"},
    {1000, 30, 0x1.e6047970ca391p-6, "0.501", "0.500"},
};

// The fast engine's text, and how many cells the chain decided.
std::string FastCounted(const Scenario& s, unsigned threads, std::uint64_t& chainCells)
{
    BoundedReportLines lines(kUnbounded);
    Count cut = 0;
    FastReportOptions options;
    options.threads = threads;
    options.chainCells = &chainCells;
    BuildReportFast(ResolvePlan(s), lines, KeepingCut(cut, options));
    return lines.Text();
}

TEST(Certificate, CellsBesideARoundingBoundaryPrintAsTheChainPrintsThem)
{
    for (const BoundaryCell& cell : kBoundaryCells) {
        const std::string label = std::to_string(cell.n) + " " + std::to_string(cell.cut) + " " + FullPrecision(cell.p);
        // The table's figures are what they say: the exact value prints the
        // other way.
        ASSERT_EQ(FormatFixed(static_cast<long double>(ExactUpper(cell.n, cell.cut, cell.p)), 5, 3), cell.exactText) << label;
        ASSERT_NE(std::string(cell.chainText), cell.exactText);
        // The cell in the middle column, plain cells beside it.
        const Scenario s = BoundaryScenario(cell.n, cell.cut, {0.05, 0.1, cell.p, 0.3, 0.999});
        const Built expected = Reference(s);
        for (unsigned threads : {1u, 4u}) {
            std::uint64_t chainCells = 0;
            ASSERT_TRUE(FastCounted(s, threads, chainCells) == expected.text) << label;
            EXPECT_EQ(chainCells, 1u) << label << ": only the boundary cell needs the chain";
        }
        EXPECT_NE(expected.text.find(FormatInteger(cell.n, 5) + "     1.000"), std::string::npos) << label;
        const std::string row = expected.text.substr(expected.text.find(FormatInteger(cell.n, 5) + "     1.000"), 65);
        EXPECT_EQ(row.substr(5 + 30 + 5, 5), cell.chainText) << label;
    }
}

TEST(Certificate, ReportsNearRoundingBoundariesAreTheReferencesBytes)
{
    // Every column near a boundary: a row of cut-points and sample sizes
    // around each table cell, so that some cells need the chain and their
    // neighbours do not.
    std::uint64_t chainCells = 0;
    for (const BoundaryCell& cell : kBoundaryCells) {
        if (cell.n > 1000) continue;  // the reference's time grows with n times the cut-point
        Scenario s = BoundaryScenario(cell.n, cell.cut, {cell.p, std::nextafter(cell.p, 1.0), std::nextafter(cell.p, 0.0),
                                                         cell.p * (1 + 1e-13), cell.p * (1 - 1e-13)});
        s.SetText(FieldId::StartSam, std::to_string(cell.n - 2));
        s.SetText(FieldId::StartCut, std::to_string(cell.cut - 1));
        s.SetText(FieldId::StopCut, std::to_string(cell.cut + 1));
        const Built expected = Reference(s);
        for (unsigned threads : kThreadCounts) {
            std::uint64_t count = 0;
            ASSERT_TRUE(FastCounted(s, threads, count) == expected.text) << cell.n << " " << cell.cut << ", threads " << threads;
            chainCells += count;
        }
    }
    EXPECT_GT(chainCells, 0u);
}

// C(a, k) for k = 0 .. last, exactly.
std::vector<boost::multiprecision::cpp_int> Binomials(int a, int last)
{
    std::vector<boost::multiprecision::cpp_int> c{1};
    for (int k = 0; k < last; ++k) c.push_back(k < a ? boost::multiprecision::cpp_int(c.back() * (a - k) / (k + 1)) : 0);
    return c;
}

// Hypergeometric cells whose exact HSENS lies on a rounding boundary itself
// (x.xxx5 exactly, the fraction beside each; found by a sweep of herds 300
// to 900 with the accurate tails): the chain's roundings alone decide
// whether they print up or down, so each needs the chain.
struct TieCell {
    int N, n, D, cut;
    int numerator, denominator;  // P(X >= cut)
};
constexpr TieCell kTieCells[] = {
    {336, 21, 1, 1, 21, 336},       {368, 367, 345, 345, 23, 368}, {400, 399, 293, 293, 107, 400},
    {560, 559, 343, 343, 217, 560}, {304, 133, 303, 133, 171, 304}, {320, 12, 319, 12, 308, 320},
    {481, 479, 259, 259, 49062, 230880},
};

// Hypergeometric cells within 4e-13 of a boundary whose exact value is not
// one (from the same sweep): certified, since the chain's bound is far
// smaller here, yet near enough that a careless margin would misprint them.
constexpr TieCell kNearCells[] = {
    {650, 67, 67, 16, 0, 0}, {651, 223, 161, 66, 0, 0}, {651, 490, 428, 333, 0, 0}, {868, 387, 139, 45, 0, 0},
};

// A herd, one row and one cut-point; the first prevalence puts the cell's
// positive count in the first HSENS column.
Scenario TieScenario(const TieCell& cell)
{
    Scenario s = MakeScenario({"tie", kWithout, 1.0, 1.0, cell.n, cell.n, 1, cell.N, {0.1, 0.2, 0.3, 0.5, 0.9}, cell.cut, cell.cut});
    s.SetText(PrevalenceField(1), FullPrecision(static_cast<double>(cell.D) / cell.N));
    return s;
}

TEST(Certificate, HypergeometricCellsNearABoundaryAreTheReferencesBytes)
{
    for (const TieCell& cell : kNearCells) {
        const Scenario s = TieScenario(cell);
        ASSERT_EQ(ResolvePlan(s).Column(1).positives, cell.D);
        const Built expected = Reference(s);
        std::uint64_t chainCells = 0;
        ASSERT_TRUE(FastCounted(s, 3, chainCells) == expected.text) << cell.N << " " << cell.n << " " << cell.D;
    }
}

TEST(Certificate, HypergeometricCellsExactlyOnABoundaryAreTheReferencesBytes)
{
    for (const TieCell& cell : kTieCells) {
        const std::string label = std::to_string(cell.N) + " " + std::to_string(cell.n) + " " + std::to_string(cell.D);
        // The exact upper tail, from exact binomial coefficients.
        const auto positives = Binomials(cell.D, cell.n), negatives = Binomials(cell.N - cell.D, cell.n);
        boost::multiprecision::cpp_int above = 0;
        for (int x = cell.cut; x <= cell.n; ++x)
            above += positives[static_cast<std::size_t>(x)] * negatives[static_cast<std::size_t>(cell.n - x)];
        ASSERT_EQ(boost::multiprecision::cpp_rational(above, Binomials(cell.N, cell.n).back()),
                  boost::multiprecision::cpp_rational(cell.numerator, cell.denominator))
            << label;
        const Scenario s = TieScenario(cell);
        ASSERT_EQ(ResolvePlan(s).Column(1).positives, cell.D) << label;
        const Built expected = Reference(s);
        for (unsigned threads : {1u, 4u}) {
            std::uint64_t chainCells = 0;
            ASSERT_TRUE(FastCounted(s, threads, chainCells) == expected.text) << label << ", threads " << threads;
            EXPECT_GE(chainCells, 1u) << label;
        }
    }
}

// ---------------------------------------------------------------- double tails

// The exact lower tails P(X <= cut - 1), cut = 0 .. terms, from 60-digit terms.
std::vector<Big> ExactLowerTails(const std::vector<Big>& terms)
{
    std::vector<Big> lower{Big(0)};
    for (const Big& t : terms) lower.push_back(lower.back() + t);
    return lower;
}

// Hypergeometric terms P(X = x), x = 0 .. n, in 60 digits from the exact
// first term of the support by the ratio recurrence.
std::vector<Big> ExactHypergeometricTerms(int N, int n, int D)
{
    const int M = N - D, first = std::max(0, n - M);
    Big start = 1;  // C(D, first) C(M, n - first) / C(N, n)
    for (int i = 0; i < first; ++i) start = start * (D - i) / (i + 1);
    for (int i = 0; i < n - first; ++i) start = start * (M - i) / (i + 1);
    for (int i = 0; i < n; ++i) start = start * (i + 1) / (N - i);
    std::vector<Big> terms(static_cast<std::size_t>(first), Big(0));
    terms.push_back(start);
    for (int x = first; x < std::min(n, D); ++x)
        terms.push_back(terms.back() * (D - x) * (n - x) / (Big(x + 1) * (N - D - n + x + 1)));
    terms.resize(static_cast<std::size_t>(n) + 1, Big(0));
    return terms;
}

// Every cut-point's value against the exact tail: within the bound that
// the tail states for it. Returns how many exact values lie below 1e-308.
int ExpectWithinStatedBound(DoubleTail tail, const std::vector<Big>& exact, const std::string& label)
{
    const int cuts = static_cast<int>(exact.size());
    int checked = 0, tiny = 0;
    tail.ForEachLower(0, cuts, [&](int cut, double L, std::int64_t units) {
        const Big& e = exact[static_cast<std::size_t>(cut)];
        if (e > 0 && e < Big(1e-308)) ++tiny;
        // The 60-digit sums' own error (some 1e-59) on top.
        const Big bound = e * RelativeBoundDouble(units) + Big(kDoubleTailAbsolute) + Big(1e-50);
        ASSERT_LE(abs(Big(L) - e), bound) << label << " cut " << cut << ": " << FullPrecision(L) << " exact " << e.str(20)
                                          << ", " << units << " roundings";
        ++checked;
    });
    EXPECT_EQ(checked, cuts) << label;
    return tiny;
}

TEST(DoubleTail, LowerTailsWithinTheirStatedBoundOfExactValues)
{
    // Starts below the double range (0.5^10000 is 2^-10000; 0.95^10000 about
    // 2^-740) and sums frozen far past the mode, q exact and not.
    const std::pair<int, double> binomial[] = {{1, 0.3},      {40, 0.999},     {300, 0.2},       {2000, 0.135},
                                               {10000, 0.05}, {10000, 0.5},    {5000, 1e-5},     {3000, 0.95},
                                               {200, 1e-100}, {10000, 0.0415}, {1000, 0.0015625}};
    int tiny = 0;
    for (const auto& [n, p] : binomial) {
        const std::vector<CountedReal> starts = BinomialStarts(p, {n});
        const std::optional<DoubleTail> tail = DoubleTail::Binomial(n, p, starts[0]);
        const std::string label = "binomial " + std::to_string(n) + " " + FullPrecision(p);
        ASSERT_TRUE(tail.has_value()) << label;
        tiny += ExpectWithinStatedBound(*tail, ExactLowerTails(ExactTerms(n, p)), label);
    }
    EXPECT_GT(tiny, 1000) << "tails below the double range";
    const std::array<int, 3> hypergeometric[] = {{10000, 500, 1000}, {300, 299, 150}, {10000, 9000, 5000}, {90, 40, 3}};
    for (const auto& [N, n, D] : hypergeometric) {
        const std::vector<CountedReal> starts = HypergeometricStarts(N, D, {n});
        const std::string label = "hypergeometric " + std::to_string(N) + " " + std::to_string(n) + " " + std::to_string(D);
        ExpectWithinStatedBound(DoubleTail::Hypergeometric(N, n, D, starts[0]), ExactLowerTails(ExactHypergeometricTerms(N, n, D)),
                                label);
    }
}

// Odds whose steps could leave the frame's range are refused: the report
// then takes its cells from the extended tails, the reference's bytes still.
TEST(DoubleTail, RefusesOddsBeyondTheFrameAndTheReportStaysTheReferences)
{
    const std::vector<CountedReal> starts = BinomialStarts(1e-130, {100});
    EXPECT_FALSE(DoubleTail::Binomial(100, 1e-130, starts[0]).has_value());
    EXPECT_FALSE(DoubleTail::Binomial(100, 1e-120, BinomialStarts(1e-120, {100})[0]).has_value());  // 100 / 1e-120 > 2^400
    EXPECT_TRUE(DoubleTail::Binomial(100, 1e-100, BinomialStarts(1e-100, {100})[0]).has_value());
    EXPECT_TRUE(DoubleTail::Binomial(100, 1 - 1e-16, BinomialStarts(1 - 1e-16, {100})[0]).has_value());  // odds below 2^54
    const Scenario s = BoundaryScenario(100, 2, {1e-130, 1e-100, 0.5, 1 - 1e-16, 0.01});
    const Built expected = Reference(s);
    for (unsigned threads : kThreadCounts) EXPECT_TRUE(Fast(s, threads).text == expected.text) << threads << " threads";
}

// The decision in double: thousandths where the bound and the margin keep
// every half away, -1 otherwise (a within 1e-15 of a half is never decided,
// whatever its bound).
TEST(DoubleTail, CertifiedThousandthsDecidesOnlyBeyondTheBound)
{
    struct Case {
        double a, bound;
        int expected;
    };
    const Case cases[] = {
        {0.4995 + 1e-9, 1e-10, 500}, {0.4995 - 1e-9, 1e-10, 499}, {0.4995 + 1e-9, 2e-9, -1}, {0.4995 - 1e-9, 2e-9, -1},
        {0.4995, 0, -1},             {0.4995 + 1e-16, 0, -1},     {0.0, 1e-12, 0},           {1.0, 1e-12, 1000},
        {0.9995 + 1e-9, 1e-12, 1000}, {0.0005 - 1e-9, 1e-12, 0},  {1.0005, 1e-12, -1},       {-0.0006, 1e-12, -1},
        {0.1234, 1e-6, 123},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CertifiedThousandthsDouble(c.a, c.bound), c.expected) << FullPrecision(c.a) << " bound " << c.bound;
}

// The p whose exact HSENS P(X >= cut) at n lies nearest above `target`:
// bisection over the doubles (the tail rises with p).
double PNearestAbove(int n, int cut, const Big& target, double low, double high)
{
    while (std::nextafter(low, high) < high) {
        const double mid = low + (high - low) / 2;
        if (mid <= low || mid >= high) break;
        (ExactUpper(n, cut, mid) < target ? low : high) = mid;
    }
    return high;
}

// Binomial cells whose exact HSENS lies a given distance from the boundary
// 0.4995: within the certificate's bound they need the chain, well beyond
// it they are certified, and every one prints as the reference prints it.
// The bounds on these values near 1/2 (a lower tail of 0.5005):
//  - n 1000, cut 200 (p near 0.2): the chain's 2201 roundings of 2^-53
//    give 1.2e-13, the double tails' 1197 (five a step) 6.6e-14: 1.9e-13;
//  - n 300, cut 250 (p near 0.83): the chain's 851 give 4.7e-14, the double
//    tails' 1248 (four a step, 1 - p exact) 6.9e-14: 1.2e-13, so that cells
//    8e-14 away need the double tails' part of the bound.
// A bound tightened below these distances certifies cells that it cannot
// decide.
TEST(Certificate, DoubleTailCellsNearABoundaryNeedTheChainWithinTheBound)
{
    struct Row {
        int n, cut;
        double pLow, pHigh;  // brackets the p of the boundary
        std::array<double, kPrevalenceCount> distance;  // exact HSENS minus 0.4995
        std::uint64_t chainCells;
    };
    const Row rows[] = {
        {1000, 200, 0.18, 0.22, {3e-14, -3e-14, 8e-14, -8e-14, 5e-12}, 4},
        {1000, 200, 0.18, 0.22, {2e-12, -2e-12, 5e-12, -5e-12, 1e-11}, 0},
        {300, 250, 0.8, 0.87, {2e-14, -2e-14, 8e-14, -8e-14, 1e-12}, 4},
        {300, 250, 0.8, 0.87, {1e-12, -1e-12, 3e-12, -3e-12, 1e-11}, 0},
    };
    const Big boundary = Big(4995) / 10000;
    for (const Row& row : rows) {
        const std::string label = std::to_string(row.n) + " " + std::to_string(row.cut) + ", distances from " +
                                  FullPrecision(row.distance[0]);
        std::array<double, kPrevalenceCount> p{};
        for (std::size_t j = 0; j < p.size(); ++j) {
            const Big target = boundary + Big(row.distance[j]);
            p[j] = PNearestAbove(row.n, row.cut, target, row.pLow, row.pHigh);
            const Big off = ExactUpper(row.n, row.cut, p[j]) - target;
            // Neighbouring doubles move the tail by about 1e-15.
            ASSERT_LT(abs(off), Big(1e-14)) << label << ": " << FullPrecision(p[j]);
        }
        const Scenario s = BoundaryScenario(row.n, row.cut, p);
        const Built expected = Reference(s);
        for (unsigned threads : kThreadCounts) {
            std::uint64_t chainCells = 0;
            ASSERT_TRUE(FastCounted(s, threads, chainCells) == expected.text) << label << ", " << threads << " threads";
            EXPECT_EQ(chainCells, row.chainCells) << label << ", " << threads << " threads";
        }
    }
}

// ---------------------------------------------------------------- accurate rows

// The accurate rows of s against the exact terms of each row and column
// (terms(n, column)): every value, printed and read back, within 1e-14
// relative. Returns how many exact values lie below 1e-308.
template <class Terms>
int ExpectAccurateRows(const Scenario& s, Terms terms)
{
    const std::vector<Count> sizes = ResolvePlan(s).Sizes();
    // Per column and row, the exact sums of the terms below each k and of
    // those from k on, each summed as such.
    std::array<std::vector<std::vector<Big>>, kPrevalenceCount + 1> below, above;
    for (std::size_t j = 0; j < below.size(); ++j) {
        for (Count n : sizes) {
            const std::vector<Big> t = terms(n, j);
            std::vector<Big> low{Big(0)}, high(t.size() + 1, Big(0));
            for (const Big& term : t) low.push_back(low.back() + term);
            for (std::size_t k = t.size(); k-- > 0;) high[k] = high[k + 1] + t[k];
            below[j].push_back(low);
            above[j].push_back(high);
        }
    }
    int tiny = 0;
    std::size_t index = 0;
    ForEachAccurateRow(ResolvePlan(s), [&](Count cut, const AccurateRow& row) {
        const std::size_t r = index++ % sizes.size();
        ASSERT_EQ(row.n, sizes[r]);
        for (std::size_t j = 0; j <= kPrevalenceCount; ++j) {
            const std::size_t c = std::min<std::size_t>(static_cast<std::size_t>(cut), below[j][r].size() - 1);
            const Big& exact = j == 0 ? below[j][r][c] : above[j][r][c];
            const ScaledReal v = j == 0 ? row.hspec : row.hsens[j - 1];
            const Big printed(FormatAccurate(v));
            if (exact == 0) {
                EXPECT_TRUE(v.IsZero());
                continue;
            }
            ASSERT_LE(abs(printed - exact), exact * 1e-14) << "cut " << cut << " n " << row.n << " column " << j << ": "
                                                           << FormatAccurate(v) << " exact " << exact.str(20);
            if (exact < Big(1e-308)) ++tiny;
        }
    });
    EXPECT_EQ(index, sizes.size() * static_cast<std::size_t>(ResolvePlan(s).Cuts().Sections()));
    return tiny;
}

TEST(AccurateRows, WithinTenToTheMinusFourteenOfExactIncludingTailsFarBelowTheDoubleRange)
{
    // HSPEC 0.5^2000 is 2^-2000; the HSENS upper tails of the last cut-points
    // lie far below 1e-308 (0.05^1900 is about 1e-2472).
    const Scenario s = MakeScenario({"tails", kWith, 0.5, 0.5, 1000, 2000, 100, 10000, {0.01, 0.1, 0.5, 0.9, 0.99}, 1, 1900});
    const ReportPlan plan = ResolvePlan(s);
    EXPECT_GT(ExpectAccurateRows(s, [&](Count n, std::size_t j) { return ExactTerms(n, plan.Column(j).apparent); }), 1000);
}

TEST(AccurateRows, HypergeometricWithinTenToTheMinusFourteenOfExactRationals)
{
    // Herd 1200, positive counts from 120 to 960.
    const Scenario s = MakeScenario({"tails", kWithout, 0.8, 0.9, 400, 1200, 100, 1200, {0.02, 0.1, 0.5, 0.9, 1.0}, 1, 1200});
    const ReportPlan plan = ResolvePlan(s);
    const auto exactTerms = [](int N, int n, int D) {
        const auto positives = Binomials(D, n), negatives = Binomials(N - D, n);
        const boost::multiprecision::cpp_int all = Binomials(N, n).back();
        std::vector<Big> terms;
        for (int x = 0; x <= n; ++x)
            terms.push_back(Big(boost::multiprecision::cpp_rational(
                positives[static_cast<std::size_t>(x)] * negatives[static_cast<std::size_t>(n - x)], all)));
        return terms;
    };
    ExpectAccurateRows(s, [&](Count n, std::size_t j) { return exactTerms(1200, n, plan.Column(j).positives); });
    // Herd 2500 with every apparent prevalence 1/2: 1 / C(2500, 1250) is
    // about 1e-750.
    const Scenario far = MakeScenario({"far tails", kWithout, 0.5, 0.5, 1200, 1300, 100, 2500, kDefaultPrev, 1, 1300});
    const ReportPlan half = ResolvePlan(far);
    EXPECT_GT(ExpectAccurateRows(far, [&](Count n, std::size_t j) { return exactTerms(2500, n, half.Column(j).positives); }), 1000);
}

TEST(AccurateRows, TheSameForEveryThreadCount)
{
    for (const ScenarioCase& c : NamedCases()) {
        const Scenario s = MakeScenario(c);
        std::vector<std::string> expected;
        for (unsigned threads : kThreadCounts) {
            std::vector<std::string> got;
            FastReportOptions options;
            options.threads = threads;
            ForEachAccurateRow(ResolvePlan(
                s),
                [&](Count cut, const AccurateRow& row) {
                    std::string line = std::to_string(cut) + "," + std::to_string(row.n) + "," + FormatAccurate(row.hspec);
                    for (const ScaledReal& v : row.hsens) line += "," + FormatAccurate(v);
                    got.push_back(line);
                },
                options);
            if (threads == kThreadCounts[0])
                expected = got;
            else
                EXPECT_EQ(got, expected) << c.name << ", " << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace pravex
