#include "report/engine/certified.h"

#include <algorithm>
#include <cmath>

#include "report/engine/fastformat.h"
#include "numberfields/numberfields.h"

namespace pravex {

namespace {

constexpr long double kThousand = 1000.0L;
constexpr long double kHalf = 0.5L;
// In thousandths: FormatFixed's steps lie within 5e-16 of the halves, and
// t = 1000 a rounds once, by less than 1e-16; this margin covers both many
// times over.
constexpr long double kFieldMargin = 1e-14L;
constexpr long double kStoredUnit = 0x1p-53L;
constexpr long double kExtendedHalfUnit = 0x1p-65L;
// Covers a conversion below the double range (at most 2^-1075) and the
// accurate value's own below 2^-9000.
constexpr long double kBelowDoubles = 0x1p-1000L;
constexpr int kMaxThousandths = 1000;
constexpr long double kNearlyZero = 0x1p-20L;
constexpr long double kRoundToInteger = 0x1.8p63L;

// The double decision's margin in thousandths: its two roundings of 1000 a
// - 1/2 (at most 2^-43 together), the 5e-16 of FormatFixed's steps and
// the bound's own roundings (a relative 1e-15 of a bound below 1e-8) fit in
// it many times over.
constexpr double kDoubleFieldMargin = 1e-12;
constexpr double kDoubleRoundToInteger = 0x1.8p52;
constexpr double kDoubleHalfUnit = 0x1p-54;
constexpr double kDoubleBelowRange = kDoubleTailAbsolute;  // the double tails' values far below the double range

constexpr int kFieldWidth = 10;
constexpr int kDecimals = 3;
constexpr std::size_t kSizeWidth = 5;
constexpr int kCsvDigits = 17;
constexpr long double kSmallestNormalDouble = 0x1p-1022L;

// log10(2) = kLog10TwoHigh + kLog10TwoLow: the high part has 39 bits, so its
// product with any exponent below 2^24 is exact.
constexpr long double kLog10TwoHigh = 330985980541.0L * 0x1p-40L;
constexpr long double kLog10TwoLow = 8.24171258602357172613143955689881e-13L;

// The field "     0.ddd" or "     1.000" for thousandths 0 .. 1000.
void WriteThousandths(char* field, int thousandths)
{
    std::fill(field, field + kFieldWidth - kDecimals - 2, ' ');
    char* digits = field + kFieldWidth - kDecimals - 2;
    digits[0] = static_cast<char>('0' + thousandths / 1000);
    digits[1] = '.';
    digits[2] = static_cast<char>('0' + thousandths / 100 % 10);
    digits[3] = static_cast<char>('0' + thousandths / 10 % 10);
    digits[4] = static_cast<char>('0' + thousandths % 10);
}

// The decimal form of m 2^e below the double range: log10 of it split into
// an integer d and a fraction f with the exponent's product exact, then
// 10^f (a relative 1e-18 or so).
std::string FormatTiny(const ScaledReal& v)
{
    const long double e = static_cast<long double>(v.e);
    const long double high = e * kLog10TwoHigh;  // exact
    const long double logValue = high + (e * kLog10TwoLow + std::log10(v.m));
    long double d = std::floor(logValue);
    long double mantissa = std::pow(10.0L, (high - d) + (e * kLog10TwoLow + std::log10(v.m)));
    std::string digits = FixedText(mantissa, kCsvDigits - 1);
    if (digits[0] == '1' && digits[1] == '0') {  // rounded up to 10
        d += 1;
        mantissa /= 10;
        digits = FixedText(mantissa, kCsvDigits - 1);
    }
    return digits + "e" + FixedText(d, 0);
}

}  // namespace

std::string FormatAccurate(const ScaledReal& v)
{
    const long double value = v.ToLongDouble();
    if (v.IsZero() || value >= kSmallestNormalDouble) {
        return GeneralText(static_cast<double>(value), kCsvDigits);
    }
    return FormatTiny(v);
}

int CertifiedThousandths(long double a, long double bound)
{
    // The halves are j + 1/2; with h = 1000 a - 1/2, the nearest is at the
    // integer j nearest to h, found by adding and taking away 1.5 * 2^63
    // (the sum's unit is 1 for |h| < 2^62).
    const long double h = a * kThousand - kHalf;
    const long double j = (h + kRoundToInteger) - kRoundToInteger;
    if (!(std::fabs(h - j) > bound * kThousand + kFieldMargin)) return -1;
    const long double printed = h > j ? j + 1 : j;
    if (!(printed >= 0 && printed <= kMaxThousandths)) return -1;
    // Through a double (exact for these integers): an x87 conversion to an
    // integer reloads the control word twice, which stalls the pipeline.
    return static_cast<int>(static_cast<double>(printed));
}

int CertifiedThousandthsDouble(double a, double bound)
{
    // As CertifiedThousandths, with 1.5 * 2^52 (unit 1 for |h| < 2^51).
    const double h = a * 1000.0 - 0.5;
    const double j = (h + kDoubleRoundToInteger) - kDoubleRoundToInteger;
    if (!(std::fabs(h - j) > bound * 1000.0 + kDoubleFieldMargin)) return -1;
    const double printed = h > j ? j + 1 : j;
    if (!(printed >= 0 && printed <= kMaxThousandths)) return -1;
    return static_cast<int>(printed);
}

namespace {

// ChainBound in Real: the counts are exact integers in either; in double the
// result may lie a relative 1e-15 below the exact x (1 + 2x), which the
// double decision's margin covers.
template <class Real>
Real ChainBoundIn(bool binomial, int herd, int n, int count)
{
    const int sums = std::clamp(count, -1, n) + 1;
    const int stored = (binomial ? 2 * n + 1 : herd) + sums;
    const int extended = (binomial ? 3 * n + 1 : 2 * herd) + sums;
    const Real x = static_cast<Real>(stored) * static_cast<Real>(kStoredUnit) +
                   static_cast<Real>(extended) * static_cast<Real>(kExtendedUnit);
    return x * (1 + 2 * x);  // at least x / (1 - x) for x <= 1/2
}

}  // namespace

long double ChainBound(bool binomial, int herd, int n, int count) { return ChainBoundIn<long double>(binomial, herd, n, count); }

CertifiedTable::CertifiedTable(const ReportPlan& plan, Use use) : model_(plan, CellModel::Powers::OnFirstUse)
{
    // The sizes ascend (SampleSizes stops before a wrap).
    const std::vector<Count>& rows = model_.sizes;
    const std::vector<int> sizes(rows.begin(), rows.end());
    std::array<std::vector<CountedReal>, kTableColumns> starts;
    for (std::size_t j = 0; j < kTableColumns; ++j)
        starts[j] = model_.binomial ? BinomialStarts(model_.P(j), sizes) : HypergeometricStarts(model_.Herd(), model_.D(j), sizes);
    static_assert(kLargestHerd <= kLargestRatioHerd);
    tails_.reserve(rows.size() * kTableColumns);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const Count n = rows[row];
        for (std::size_t j = 0; j < kTableColumns; ++j) {
            const CountedReal& start = starts[j][row];
            if (use == Use::Text) {
                std::optional<DoubleTail> inDouble = model_.binomial ? DoubleTail::Binomial(n, model_.P(j), start)
                                                                     : DoubleTail::Hypergeometric(model_.Herd(), n, model_.D(j), start);
                if (inDouble) {
                    tails_.emplace_back(*inDouble);
                    continue;
                }
            }
            tails_.emplace_back(model_.binomial ? TailRecurrence::Binomial(n, model_.P(j), start)
                                                : TailRecurrence::Hypergeometric(model_.Herd(), n, model_.D(j), start));
        }
    }
}

void CertifiedTable::Fields(std::size_t row, std::size_t column, int first, int count,
                            std::vector<std::vector<std::string>>& sections)
{
    if (std::holds_alternative<DoubleTail>(tails_[row * kTableColumns + column]))
        DoubleFields(row, column, first, count, sections);
    else
        ExtendedFields(row, column, first, count, sections);
}

// The fields from the double tails (see the header): the bounds as in
// ExtendedFields, the accurate value's from RelativeBoundDouble.
void CertifiedTable::DoubleFields(std::size_t row, std::size_t column, int first, int count,
                                  std::vector<std::vector<std::string>>& sections)
{
    DoubleTail& tails = std::get<DoubleTail>(tails_[row * kTableColumns + column]);
    const Count n = model_.sizes[row];
    const std::size_t at = kSizeWidth + static_cast<std::size_t>(kFieldWidth) * column;
    const bool hsens = column != 0;
    const double subtraction = hsens ? kDoubleHalfUnit : 0.0;
    const double chainSubtraction = hsens ? static_cast<double>(kExtendedHalfUnit) : 0.0;
    tails.ForEachLower(first, count, [&](int s, double L, std::int64_t units) {
        const int cut = first + s;
        char* field = sections[static_cast<std::size_t>(s)][row].data() + at;
        if (L < static_cast<double>(kNearlyZero) || L > 1 - static_cast<double>(kNearlyZero)) {
            WriteThousandths(field, (L > 0.5) != hsens ? kMaxThousandths : 0);
            return;
        }
        const double gamma = RelativeBoundDouble(units);
        const double exactAtMost = L * (1 + 2 * gamma) + kDoubleBelowRange;  // gamma < 1/2
        const double a = hsens ? 1.0 - L : L;
        const double accurate = exactAtMost * gamma + subtraction + kDoubleBelowRange;
        const double chain = exactAtMost * ChainBoundIn<double>(model_.binomial, model_.Herd(), n, cut - 1) +
                             chainSubtraction + kDoubleBelowRange;
        const int thousandths = CertifiedThousandthsDouble(a, accurate + chain);
        if (thousandths >= 0) {
            WriteThousandths(field, thousandths);
        } else {
            const std::string text = ChainField(row, column, cut);
            std::copy(text.begin(), text.end(), field);
        }
    });
}

void CertifiedTable::ExtendedFields(std::size_t row, std::size_t column, int first, int count,
                                    std::vector<std::vector<std::string>>& sections)
{
    TailRecurrence& tails = std::get<TailRecurrence>(tails_[row * kTableColumns + column]);
    const Count n = model_.sizes[row];
    const std::size_t at = kSizeWidth + static_cast<std::size_t>(kFieldWidth) * column;
    tails.ForEachLowerInRange(first, count, [&](int s, long double L, std::int64_t units) {
        const int cut = first + s;
        char* field = sections[static_cast<std::size_t>(s)][row].data() + at;
        // Far from every boundary: L within 2^-20 of 0 or of 1, with bounds
        // below 2^-20 (every bound here is below 1e-11), prints as 0 or 1.
        if (L < kNearlyZero || L > 1 - kNearlyZero) {
            const bool one = (L > kHalf) == (column == 0);
            WriteThousandths(field, one ? kMaxThousandths : 0);
            return;
        }
        const long double gamma = RelativeBoundExtended(units);
        const long double exactAtMost = L * (1 + 2 * gamma) + kBelowDoubles;  // gamma < 1/2
        // The accurate value and its error, then the chain's.
        const long double a = column == 0 ? L : 1.0L - L;
        const long double subtraction = column == 0 ? 0.0L : kExtendedHalfUnit;
        const long double accurate = exactAtMost * gamma + subtraction + kBelowDoubles;
        const long double chain = exactAtMost * ChainBound(model_.binomial, model_.Herd(), n, cut - 1) + subtraction + kBelowDoubles;
        const int thousandths = CertifiedThousandths(a, accurate + chain);
        if (thousandths >= 0) {
            WriteThousandths(field, thousandths);
        } else {
            const std::string text = ChainField(row, column, cut);
            std::copy(text.begin(), text.end(), field);
        }
    });
}

void CertifiedTable::Values(std::size_t row, std::size_t column, int first, int count,
                            std::vector<std::vector<AccurateRow>>& sections)
{
    TailRecurrence& tails = std::get<TailRecurrence>(tails_[row * kTableColumns + column]);
    for (int s = 0; s < count; ++s) {
        const int cut = first + s;
        AccurateRow& out = sections[static_cast<std::size_t>(s)][row];
        if (column == 0) {
            out.n = model_.sizes[row];
            out.hspec = tails.Lower(cut).value;
        } else {
            out.hsens[column - 1] = tails.Upper(cut).value;
        }
    }
}

// The field as the reference prints it: FormatFixed of the chain's value.
std::string CertifiedTable::ChainField(std::size_t row, std::size_t column, int cut)
{
    chainCells_.fetch_add(1, std::memory_order_relaxed);
    const double P = ClampedProbability(model_.ChainSum(model_.sizes[row], column, cut));
    return FormatProbabilityField(column == 0 ? static_cast<long double>(P) : 1.0L - P);
}

}  // namespace pravex
