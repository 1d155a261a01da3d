#include "probability/infectedcount.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <vector>

namespace pravex {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "e[+-]digits" at `rest`; false when malformed. Exponents beyond the
// 64-bit range are clipped: a value that small or that large is 0 or far
// above 1 either way.
bool ReadExponent(std::string_view rest, std::int64_t& exponent)
{
    if (rest.empty()) return true;
    if (rest[0] != 'e' && rest[0] != 'E') return false;
    rest.remove_prefix(1);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) return false;
    constexpr std::int64_t kClip = std::int64_t{1} << 40;
    std::int64_t value = 0;
    for (const char c : rest) {
        if (!IsDigit(c)) return false;
        value = std::min(kClip, value * 10 + (c - '0'));
    }
    exponent = negative ? -value : value;
    return true;
}

// digits * factor, both decimal digit strings without leading zeros (factor
// as a number): schoolbook, most significant digit first.
std::vector<int> Multiply(const std::string& digits, std::int64_t factor)
{
    std::vector<int> product(digits.size(), 0);
    std::int64_t carry = 0;
    for (std::size_t i = digits.size(); i-- > 0;) {
        const std::int64_t v = static_cast<std::int64_t>(digits[i] - '0') * factor + carry;
        product[i] = static_cast<int>(v % 10);
        carry = v / 10;
    }
    std::vector<int> head;
    for (; carry > 0; carry /= 10) head.insert(head.begin(), static_cast<int>(carry % 10));
    head.insert(head.end(), product.begin(), product.end());
    return head;
}

}  // namespace

std::optional<DecimalNumber> ParseDecimal(std::string_view text)
{
    DecimalNumber number;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        number.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::string all;
    std::int64_t pointShift = 0;
    bool point = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            all.push_back(c);
            if (point) --pointShift;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (all.empty()) return std::nullopt;  // ".", "e5", ""
    std::int64_t exponent = 0;
    if (!ReadExponent(text.substr(i), exponent)) return std::nullopt;
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) return number;  // zero
    std::size_t last = all.find_last_not_of('0');
    number.digits = all.substr(first, last - first + 1);
    number.exponent = exponent + pointShift + static_cast<std::int64_t>(all.size() - 1 - last);
    return number;
}

std::optional<std::int64_t> InfectedCount(std::string_view prevalenceText, std::int64_t population)
{
    const auto p = ParseDecimal(prevalenceText);
    if (!p || population < 0) return std::nullopt;
    if (p->digits.empty()) return std::int64_t{1};
    if (p->negative) return std::nullopt;
    // p <= 1 needs digits * 10^exponent <= 1: with k digits, the value lies in
    // [10^(k-1+e), 10^(k+e)).
    const auto k = static_cast<std::int64_t>(p->digits.size());
    if (k + p->exponent > 1) return std::nullopt;
    if (k + p->exponent == 1 && p->digits != "1") return std::nullopt;
    const std::vector<int> product = Multiply(p->digits, population);  // p N * 10^-exponent
    // The product's digits with the point `-exponent` places from the right
    // (exponent <= 0 here unless p is 1 exactly, handled as such).
    if (p->exponent >= 0) return std::max<std::int64_t>(1, population);
    const std::int64_t fraction = -p->exponent;
    const auto size = static_cast<std::int64_t>(product.size());
    std::int64_t whole = 0;
    for (std::int64_t j = 0; j < size - fraction; ++j) whole = whole * 10 + product[static_cast<std::size_t>(j)];
    // The fraction's digits: leading zeros stand in front where the product
    // has fewer digits than the fraction.
    const auto digitAt = [&](std::int64_t j) {  // j-th fraction digit from 0
        const std::int64_t index = size - fraction + j;
        return index < 0 ? 0 : product[static_cast<std::size_t>(index)];
    };
    const int first = digitAt(0);
    bool restNonZero = false;
    for (std::int64_t j = std::max<std::int64_t>(1, fraction - size); j < fraction && !restNonZero; ++j)
        restNonZero = digitAt(j) != 0;
    if (first > 5 || (first == 5 && restNonZero) || (first == 5 && whole % 2 == 1)) ++whole;
    return std::max<std::int64_t>(1, whole);
}

}  // namespace pravex
