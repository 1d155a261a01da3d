// The decimals of the tools and their windows: a double as the shortest text
// that reads back as it, with or without an exponent. The report's padded
// fields are numberfields.h's.
#pragma once

#include <string>

namespace pravex {

// The shortest decimal that reads back as x, exactly (std::to_chars's
// shortest round trip): "0.25", "4e-05", "1e+06"; "nan", "inf" as to_chars
// writes them. A CSV cell's full precision.
std::string ShortestDecimal(double x);

// The shortest decimal that reads back as x, exactly, never with an exponent:
// "0.00004", "1000000", as the user types a value. The windows' start texts
// and a proportion in a paragraph.
std::string PlainDecimal(double x);

}  // namespace pravex
