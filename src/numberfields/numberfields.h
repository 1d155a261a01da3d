// The report's two number fields: right-aligned, padded with blanks on the
// left, never cut when the text is longer than the width.
#pragma once

#include <cstdint>
#include <string>

namespace pravex {

// Decimal digits of v, a hyphen-minus before a negative value.
std::string FormatInteger(std::int32_t v, int width);

// v in fixed notation with `decimals` places. The magnitude is first reduced
// to 18 significant decimal digits (round to nearest), and that digit string
// is rounded to `decimals` places with ties away from zero: 0.0625 gives
// 0.063. The sign follows v itself, so -0.00004 gives -0.000.
std::string FormatFixed(long double v, int width, int decimals);

// printf's "%.*Le", "%.*Lf" and "%.*g" as the C locale writes them, whatever
// locale the program runs in: the C library's own follow LC_NUMERIC ("0,5"
// under de_DE). std::to_chars converts the exact binary value rounded to
// nearest, digit for digit as glibc's printf does; no rounding of its own.
std::string ScientificText(long double v, int decimals);
std::string FixedText(long double v, int decimals);
std::string GeneralText(double v, int significant);

}  // namespace pravex
