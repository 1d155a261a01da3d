#include "report/engine/fastformat.h"

#include <cmath>

#include "numberfields/numberfields.h"

namespace pravex {

namespace {

constexpr int kFieldWidth = 10;
constexpr int kDecimals = 3;
constexpr int kSizeWidth = 5;
constexpr long double kThousand = 1000.0L;
constexpr long double kBoundaryMargin = 1e-12L;  // far above the 6e-15 of the argument

}  // namespace

std::string FormatProbabilityField(long double v)
{
    if (!(v >= 0.0L && v <= 1.0L) || std::signbit(v)) return FormatFixed(v, kFieldWidth, kDecimals);
    const long double t = v * kThousand;
    const long double whole = std::floor(t);
    const long double fraction = t - whole;  // exact: t and whole share the binade or whole is 0
    if (std::fabs(fraction - 0.5L) <= kBoundaryMargin) return FormatFixed(v, kFieldWidth, kDecimals);
    const int thousandths = static_cast<int>(whole) + (fraction > 0.5L ? 1 : 0);
    // "     0.ddd" or "     1.000"
    std::string field(static_cast<std::size_t>(kFieldWidth - kDecimals - 2), ' ');
    field += static_cast<char>('0' + thousandths / 1000);
    field += '.';
    field += static_cast<char>('0' + thousandths / 100 % 10);
    field += static_cast<char>('0' + thousandths / 10 % 10);
    field += static_cast<char>('0' + thousandths % 10);
    return field;
}

std::string FormatTableRowFast(const TableRow& row)
{
    std::string line = FormatInteger(row.n, kSizeWidth);
    line.reserve(static_cast<std::size_t>(kSizeWidth + kFieldWidth * (1 + kPrevalenceCount)));
    line += FormatProbabilityField(row.hspec);
    for (long double v : row.hsens) line += FormatProbabilityField(v);
    return line;
}

}  // namespace pravex
