// Probabilities shown to a few decimals beside the target they were judged
// against, by one rule for every text and window.
//
// A shown value is cut towards zero to k decimals (never rounded, so that a
// value just below a target does not show as the target). The decision,
// though, is taken on the full value (and, near a tie, on the inputs as
// decimals), so a cut value can still contradict it: a herd sensitivity of
// 0.15999999999999998 judged to meet the target 0.16 would show as 0.1599.
// Only there the shown value moves to the nearest k-decimal value on the
// decision's side:
//  - a value that meets the target but whose cut lies below it shows the
//    target rounded up to k decimals (0.1600 for 0.16, 0.1235 for 0.12345);
//  - a value that fails the target but whose cut reaches it shows the largest
//    k-decimal value below the target (0.9999 for a target of 1, never
//    1.0000).
// Everywhere else the shown value is the cut.
//
// The value is taken as its shortest decimal that reads back as the double
// (0.29 is 0.29, not 0.28999999999999998) and the target likewise, so the
// cut and the comparison are exact integer arithmetic on those decimals.
// Values and targets are probabilities, 0 to 1; decimals 0 to
// kMaxShownDecimals (others are taken as the nearest end).
#pragma once

#include <string>

namespace pravex::design {

inline constexpr int kDefaultShownDecimals = 4;
inline constexpr int kMaxShownDecimals = 15;

// The value cut towards zero to `decimals` decimals ("0.9999" for
// 0.99999999); "nan", "inf" for those.
std::string CutProbability(double value, int decimals = kDefaultShownDecimals);

// The value as shown beside `target`, given the decision `meets` (value at
// least target) taken elsewhere: the cut, unless the cut contradicts the
// decision (the rule above).
std::string ShownProbability(double value, double target, bool meets, int decimals = kDefaultShownDecimals);

// Below this a probability cut to four decimals shows as 0.0000, and a limit
// written to four decimals loses its digits: such values show in significant
// digits instead (CutSignificant) where they stand beside a limit.
inline constexpr double kFourDecimalFloor = 1e-4;
inline constexpr int kMaxSignificantDigits = 17;  // every double's shortest decimal fits

// The value's shortest decimal that reads back as the double, cut towards
// zero to `digits` significant digits (1 to kMaxSignificantDigits), in
// exponent form as std::to_chars writes it with the mantissa's trailing zeros
// dropped: 8.8123e-10 gives "8.8e-10" at 2 digits, 8.0123e-10 "8e-10";
// "0" for 0, "nan", "inf" for those. The cut is on the decimal digits, so it
// is exact: the shown value is never above the value.
std::string CutSignificant(double value, int digits);

}  // namespace pravex::design
