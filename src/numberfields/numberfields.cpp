#include "numberfields/numberfields.h"

#include <charconv>
#include <cmath>

namespace pravex {

namespace {

constexpr int kSignificantDigits = 18;
// Enough for any long double in fixed notation (up to 4933 integer digits)
// with the decimals asked for.
constexpr std::size_t kTextBuffer = 5200;

template <class T, class... Format>
std::string CharsOf(T v, Format... format)
{
    char buffer[kTextBuffer];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, format...).ptr;
    return std::string(buffer, end);
}

std::string PadLeft(std::string text, int width)
{
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

}  // namespace

std::string ScientificText(long double v, int decimals) { return CharsOf(v, std::chars_format::scientific, decimals); }

std::string FixedText(long double v, int decimals) { return CharsOf(v, std::chars_format::fixed, decimals); }

std::string GeneralText(double v, int significant) { return CharsOf(v, std::chars_format::general, significant); }

std::string FormatInteger(std::int32_t v, int width)
{
    return PadLeft(std::to_string(v), width);
}

std::string FormatFixed(long double v, int width, int decimals)
{
    // A NaN carries a sign bit too (80 bytes of 0xFF read as doubles are
    // negative NaNs): it is "nan" whatever that bit says.
    if (std::isnan(v)) return PadLeft("nan", width);
    const bool negative = std::signbit(v);
    const long double magnitude = std::fabs(v);
    if (std::isinf(magnitude)) return PadLeft(negative ? "-inf" : "inf", width);

    // The exact binary value rounded to nearest at its 18th significant
    // digit: "d.ddddddddddddddddde+XX".
    const std::string scientific = ScientificText(magnitude, kSignificantDigits - 1);
    const std::size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, e - 2);
    int exponent10 = 0;
    const char* exponent = scientific.data() + e + 1;
    std::from_chars(exponent + (*exponent == '+' ? 1 : 0), scientific.data() + scientific.size(), exponent10);

    // Digits kept: those of the integer part and the decimals.
    const int kept = exponent10 + 1 + decimals;
    std::string field;  // the rounded value times 10^decimals, as digits
    if (kept >= kSignificantDigits) {
        field = digits + std::string(static_cast<std::size_t>(kept - kSignificantDigits), '0');
    } else if (kept >= 0) {
        field = digits.substr(0, static_cast<std::size_t>(kept));
        if (digits[static_cast<std::size_t>(kept)] >= '5') {
            int i = kept - 1;
            for (; i >= 0 && field[static_cast<std::size_t>(i)] == '9'; --i) field[static_cast<std::size_t>(i)] = '0';
            if (i >= 0)
                ++field[static_cast<std::size_t>(i)];
            else
                field.insert(0, 1, '1');
        }
    }
    if (static_cast<int>(field.size()) < decimals + 1)
        field.insert(0, static_cast<std::size_t>(decimals + 1) - field.size(), '0');
    std::size_t lead = 0;  // leading zeros of the integer part, one kept
    while (lead + 1 < field.size() - static_cast<std::size_t>(decimals) && field[lead] == '0') ++lead;
    field.erase(0, lead);
    if (decimals > 0) field.insert(field.size() - static_cast<std::size_t>(decimals), 1, '.');
    if (negative) field.insert(0, 1, '-');
    return PadLeft(field, width);
}

}  // namespace pravex
