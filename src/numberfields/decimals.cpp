#include "numberfields/decimals.h"

#include <charconv>

namespace pravex {

namespace {

// DBL_MAX in fixed notation has 309 digits, the least subnormal's shortest
// round trip 324 decimals after "0.".
constexpr std::size_t kDecimalText = 400;

}  // namespace

std::string ShortestDecimal(double x)
{
    char text[kDecimalText];
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

std::string PlainDecimal(double x)
{
    char text[kDecimalText];
    return std::string(text, std::to_chars(text, text + sizeof text, x, std::chars_format::fixed).ptr);
}

}  // namespace pravex
