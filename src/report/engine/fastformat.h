// The table rows' text, the same bytes as FormatTableRow, without a decimal
// conversion for every probability.
#pragma once

#include <string>

#include "report/section.h"

namespace pravex {

// FormatFixed(v, 10, 3) for every v; a probability in 0 .. 1 that is not
// within 1e-12 of a rounding boundary takes the short way.
//
// FormatFixed reduces v to 18 significant digits D (|D - v| <= 5e-18 for
// v <= 1) and prints floor(1000 D + 0.5) thousandths. t = 1000 v rounded
// once to extended precision lies within 3e-17 of 1000 v, so within 6e-15 of
// 1000 D, and floor(x + 0.5) changes only where x crosses a half: when the
// fraction of t is more than 1e-12 away from one half, floor(t + 0.5) is the
// printed value. Nearer to a half, and outside 0 .. 1, FormatFixed decides.
std::string FormatProbabilityField(long double v);

// FormatTableRow(row), built from FormatProbabilityField.
std::string FormatTableRowFast(const TableRow& row);

}  // namespace pravex
