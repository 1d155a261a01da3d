#include "design/shownvalue.h"
#include "numberfields/decimals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace pravex::design {

namespace {

// A decimal to k places as a whole number of units of 10^-k: the value is
// units + a nonzero remainder below one unit when `inexact`.
struct Units {
    std::int64_t units = 0;
    bool inexact = false;
};

// The shortest decimal that reads back as x (0 <= x < kLargest, so it fits
// a buffer of 400 in fixed notation), cut to k places.
Units UnitsOf(double x, int k)
{
    const std::string text = PlainDecimal(x);
    const std::string_view digits(text);
    Units u;
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    for (const char c : whole) u.units = u.units * 10 + (c - '0');
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    for (int i = 0; i < k; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        u.units = u.units * 10 + (at < fraction.size() ? fraction[at] - '0' : 0);
    }
    for (std::size_t at = static_cast<std::size_t>(k); at < fraction.size(); ++at)
        if (fraction[at] != '0') u.inexact = true;
    return u;
}

// units * 10^-k in fixed notation with k decimals.
std::string TextOf(std::int64_t units, int k, bool negative)
{
    const std::string digits = std::to_string(units);
    const std::size_t decimals = static_cast<std::size_t>(k);
    // At least one digit before the point.
    const std::string padded =
        digits.size() > decimals ? digits : std::string(decimals + 1 - digits.size(), '0') + digits;
    const std::size_t whole = padded.size() - decimals;
    std::string text = negative && units != 0 ? "-" : "";
    text.append(padded, 0, whole);
    if (k > 0) text.append(".").append(padded, whole, decimals);
    return text;
}

// Beyond this the units (up to 10^3 x 10^kMaxShownDecimals) would not fit
// 64 bits; no probability comes near it.
constexpr double kLargest = 1e3;

int Decimals(int k) { return std::clamp(k, 0, kMaxShownDecimals); }

bool Finite(double x) { return std::isfinite(x) && std::fabs(x) < kLargest; }

// Not a probability: as std::to_chars writes it ("nan", "inf", 12345.6789).
std::string NonFinite(double x, int k)
{
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, k).ptr;
    return std::string(text, end);
}

}  // namespace

std::string CutSignificant(double value, int digits)
{
    digits = std::clamp(digits, 1, kMaxSignificantDigits);
    if (value == 0) return "0";
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    const std::string_view written(text, static_cast<std::size_t>(end - text));
    const std::size_t e = written.find('e');
    if (e == std::string_view::npos) return std::string(written);  // nan, inf
    // The mantissa's digits without its point: "-8.8123" gives "-", "88123".
    const std::string_view mantissa = written.substr(0, e);
    const std::string_view sign = mantissa.front() == '-' ? mantissa.substr(0, 1) : std::string_view();
    std::string kept;
    for (const char c : mantissa.substr(sign.size()))
        if (c != '.' && kept.size() < static_cast<std::size_t>(digits)) kept += c;
    while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
    std::string out(sign);
    out += kept.substr(0, 1);
    if (kept.size() > 1) out.append(".").append(kept, 1);
    return out.append(written.substr(e));
}

std::string CutProbability(double value, int decimals)
{
    decimals = Decimals(decimals);
    if (!Finite(value)) return NonFinite(value, decimals);
    return TextOf(UnitsOf(std::fabs(value), decimals).units, decimals, std::signbit(value));
}

// With s the cut value in units and t the target's: the cut is below the
// target when s < t, or s == t and the target has digits beyond k. The
// target rounded up is t (+1 when it has more digits); the largest k-decimal
// value below the target is one unit less than that.
std::string ShownProbability(double value, double target, bool meets, int decimals)
{
    decimals = Decimals(decimals);
    if (!Finite(value) || !Finite(target) || value < 0 || target < 0) return CutProbability(value, decimals);
    const std::int64_t shown = UnitsOf(value, decimals).units;
    const Units t = UnitsOf(target, decimals);
    const std::int64_t targetUp = t.units + (t.inexact ? 1 : 0);
    const bool shownMeets = shown >= targetUp;
    if (meets && !shownMeets) return TextOf(targetUp, decimals, false);
    // A target of 0 cannot fail; the guard keeps the shown value a probability.
    if (!meets && shownMeets && targetUp > 0) return TextOf(targetUp - 1, decimals, false);
    return TextOf(shown, decimals, false);
}

}  // namespace pravex::design
