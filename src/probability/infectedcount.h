// The number of infected animals (or herds) a design prevalence gives in a
// population: d = max(1, round-half-even(p N)), with p taken as the decimal
// the user typed, never as the binary double nearest it. 0.35 of 10 is 3.5
// exactly, which gives 4; the double 0.35 times 10 is 3.4999999999999996 in
// every precision and would give 3. The other FreeCalc tools count this way.
//
// The product is formed digit by digit in decimal, so the count is exact for
// every decimal text, however many digits it holds.
//
// This is not the report's rule for its test-positive counts (WholeCount:
// the double product in extended precision, halves to even), which stays as
// the report has always formed them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pravex {

// The text as a decimal: optional sign '+', digits with at most one point
// (".35" and "35." are numbers), an optional exponent ("3.5e-1"). Blanks are
// not allowed; callers trim. nullopt for anything else.
struct DecimalNumber {
    std::string digits;        // significant digits, no leading zeros ("" for zero)
    std::int64_t exponent = 0; // value = digits * 10^exponent
    bool negative = false;
};
std::optional<DecimalNumber> ParseDecimal(std::string_view text);

// max(1, round-half-even(p N)) for p the decimal `prevalenceText` (0 <= p <= 1)
// and 0 <= N <= 1,000,000'000. nullopt when the text is not a decimal or p is
// outside [0, 1].
std::optional<std::int64_t> InfectedCount(std::string_view prevalenceText, std::int64_t population);

}  // namespace pravex
