// Herd-level probabilities: binomial and hypergeometric lower tails.
//
// Counts are 16-bit signed integers and every count operation is 16-bit
// arithmetic. Each arithmetic step on a probability runs in x87 extended
// precision; a value said to be stored is rounded to a 53-bit significand
// (see Wide). The exponent is never clipped, so nothing overflows to infinity
// or underflows to zero on the way.
#pragma once

#include <cstdint>
#include <string>

#include "probability/extended.h"

namespace pravex {

using Count = std::int16_t;

// If a - b < b, b becomes a - b: C(a, b) = C(a, a - b) is then built from the
// smaller number of factors. a is never changed.
void SmallerComplement(Count a, Count& b);

// C(D, x) * C(N - D, n - x) / C(N, n): the chance that n animals drawn without
// replacement from a herd of N, D of them test-positive, hold exactly x test
// positives. Both numerator coefficients are built in full, one factor at a
// time (a * r / b, product first), before the factors of C(N, n) divide them
// down (b * r / a, product first); r is stored after every step.
Wide HypergeometricTermWide(Count N, Count n, Count D, Count x);
// The same term rounded once to a double. The report sums the Wide terms and
// does not call it; it stays as the module's public single term, the one the
// printed figures of a term (0.359865 for 90, 10, 5, 1) are checked against.
double HypergeometricTerm(Count N, Count n, Count D, Count x);

// Sum of the terms x = 0 .. count, each added to the stored running sum and
// stored again; clamped to 1 at the end. No step when count < 0.
double HypergeometricCumulative(Count N, Count n, Count D, Count count);

// Se x + (1 - Sp)(1 - x), the share of test positives at prevalence x: both
// products and the differences in extended precision, the sum stored once as
// a double. The report's columns and the design finder's head share these
// bits.
double ApparentPrevalence(double se, double sp, double x);

// The same share and its complement (1 - Se) x + Sp (1 - x), each kept in
// extended precision: the tails of the design finder, pravex-interpret and
// the survey read these, not the double (whose rounding, 2^-53 relative,
// a far tail of 10^5 animals magnifies some 10^4 times). Each is a sum of
// two products of non-negative numbers: 1 - Se, 1 - Sp and 1 - x are exact
// for doubles of at least 2^-11 (one rounding each below), the products and
// the sum one rounding each: at most four roundings reach either part, so
// each is within 4.0001 u relative of its exact value for the doubles,
// u = 2^-64. ApparentPrevalence is the first rounded to a double, bit for
// bit.
struct ExtendedShare {
    long double positive = 0;  // Se x + (1 - Sp)(1 - x)
    long double negative = 1;  // (1 - Se) x + Sp (1 - x)
};
ExtendedShare ApparentShares(double se, double sp, double x);

// probability * herd with the product in extended precision, rounded to the
// nearest whole number with halves to even (the default rounding mode): the
// report's count of test positives (and of infected animals in its head).
// Exact for |probability| <= 1 and herds below 2^31. The design finder's
// infected count has its own rule (InfectedCount, from the typed decimal).
std::int32_t WholeCount(double probability, std::int32_t herd);

// x^m by m stored multiplications from 1 (none when m < 1): never by squaring,
// so every caller that shares a prefix of the sequence gets the same bits.
Wide IntPower(double x, Count m);

// C(n, k) p^k (1 - p)^(n - k): the power product first (stored), then for
// i = 0 .. k - 1 the factor (r / (k - i)) * (n - i), division first, stored
// after each factor. For k > n the factor n - i reaches 0 and so does the term.
Wide BinomialTerm(Count n, Count k, double p);

// Sum of BinomialTerm(n, k, p) for k = 0 .. count as stored running sum,
// clamped to 1 at the end; 0 when count < 0. Every term is formed afresh.
double BinomialCumulative(Count n, Count count, double p);

// A stored running sum read as a probability: clamped to 1, then rounded once
// to a double.
double ClampedProbability(Wide sum);

// The bracketed count of the hypergeometric head: "(text)" right-aligned by
// 8 - length blanks, or "(********)" when text is longer than width - 2.
void BracketField(std::string& text, Count width);

}  // namespace pravex
