// Bounds on what any survey of m herds can reach with a given herd test,
// whatever its cut-point k: least cost skips the herd designs and herd counts
// they rule out. Each is an upper bound on the exact survey for the figures
// given, with the figures' own errors allowed for (a relative 1e-12, far above
// their tails' bounds) and the roundings of its own formula inside the
// callers' margin (kBoundMargin).
//
// The argument for both. Take a survey of m herds at cut-point k with herd
// test (HSe, q = 1 - HSp); Y ~ Hyp(H, D, m) infected herds in it, E[Y] =
// m D / H. Give every sampled herd a result it would show if free,
// F_i ~ Bernoulli(q), independent of everything, and to each infected herd
// also G_i ~ Bernoulli(g), g = (HSe - q) / (1 - q), independent: where
// HSe >= q, max(F_i, G_i) is Bernoulli(HSe) (its miss (1 - q)(1 - g) is
// 1 - HSe), so it serves as the infected herd's result. The survey's
// positives are X = sum of the real results, and B = sum of the F_i over all
// m herds is Bin(m, q) independent of Y and of the G_i; SSp = P(B <= k - 1).
//
// Separation: SSe + SSp - 1 = P(X >= k) - P(B >= k) <= P(X >= k > B).
//  (a) X <= B + A, A = sum of the infected herds' real results (E[A] =
//      E[Y] HSe) with the F_i as their free results drawn apart from them:
//      P(X >= k > B) <= sum over a of P(A = a) P(k - a <= B <= k - 1)
//      <= E[A] max_j P(B = j); and X > B needs an infected herd that is
//      positive while its free result is not: P <= E[Y] HSe (1 - q).
//  (b) With the coupling above, X <= B + G, G = sum of the infected herds'
//      G_i, independent of B, E[G] = E[Y] g: P(X >= k > B) <= E[Y] g
//      min(1, max_j P(B = j)). Where HSe < q the coupling turns round
//      (HSe = min of two such results), X <= B and the separation is 0.
//  (c) In (b), P(k - G <= B <= k - 1 | G = t) is the mass of t neighbouring
//      counts of B, at most w(t) = 2 Phi(t / (2 sigma)) - 1 + 2 eps, sigma^2
//      = m q (1 - q) (B's distribution function lies within eps of the
//      normal one's, Berry-Esseen: eps = C (q^2 + (1 - q)^2) / sigma, C =
//      0.4748 for equal terms, Shevtsova 2011; kBerryEsseen takes 0.48),
//      and at most t max_j P(B = j). The smaller of the two is concave and
//      rising in t and 0 at t = 0, so by Jensen
//      P(X >= k > B) <= E[w(G)] <= 2 Phi(E[G] / (2 sigma)) - 1 + 2 eps.
//  (d) As (c) with the infected herds' results coupled to their own free
//      results (R_i >= F_i where HSe >= q, the lift A' = sum of R_i - F_i,
//      E[A'] = E[Y] (HSe - q)): X = B + A', and given the infected herds'
//      results the free herds' part of B, Bin(m - Y, q), must land in A'
//      neighbouring counts; a window's mass never grows as Bernoulli terms
//      are added, so Bin(m - min(m, D), q) bounds it, and
//      P(X >= k > B) <= 2 Phi(E[A'] / (2 sigma')) - 1 + 2 eps', sigma'^2 =
//      (m - min(m, D)) q (1 - q). The shift is the real one, E[X] - E[B],
//      where (c)'s counts the herds positive either way too.
// max_j P(Bin(m, q) = j) is at most 0.4688 / sqrt(m q (1 - q)) (Baillon,
// Cominetti and Vaisman 2016, sharp for sums of Bernoulli trials;
// kModeBound takes 1/2) and at most 1. The terms of (a) and (b) grow with m
// (m times a factor that is constant or falls as 1 / sqrt(m)); in (c) and
// (d) the shift over sigma grows with m (as sqrt(m) in (c), as
// m / sqrt(m - D) in (d) from m = 2 D on) but eps falls, so SeparationBound
// gives a bound for every m' up to m at once: the m' up to some m0 by (a) and
// (b) at m0, the others by (c) and (d) at m with eps at m0 + 1 ((d) only
// where m0 + 1 >= 2 D), the smallest over m0 = m, 0.9 m, 0.81 m, ... and 0. A bound below the need at the largest m worth trying so rules out
// every smaller m too.
//
// Sensitivity ceiling: SSe(m, k) <= SSe(m, 1) = 1 - P(no positive herd), and
//   P(no positive herd) = E[(1 - HSe)^Y HSp^(m - Y)]
//     >= P(Y = 0) HSp^m                                   (the term y = 0),
//     >= (1 - HSe)^E[Y] HSp^(m - E[Y])                    (Jensen: the
//        expectation of exp(Y log(1 - HSe) + (m - Y) log HSp), a convex
//        function of a linear one in Y, is at least its value at E[Y]).
// Adding a herd never removes a positive, so SSe(m, 1) grows with m and a
// ceiling below the target at the largest m worth trying rules out every
// smaller m too. P(Y = 0) = C(H - D, m) / C(H, m), from log-gamma (its
// error, some 1e-12 of the logarithm at 10^6 herds, inside the margin).
#pragma once

#include <cstdint>

#include "survey/survey.h"

namespace pravex::survey {

// What the bounds' own roundings and the figures' errors may move them by,
// relative and absolute; the callers skip only beyond it.
inline constexpr long double kBoundMargin = 1e-9L;

// An upper bound on SSe(m', k) + SSp(m', k) - 1 over every k and every
// m' <= m, from HSe and q = 1 - HSp (bounds (a), (b) and (c) above).
long double SeparationBound(const Population& pop, long double hsens, long double q, std::int32_t m);

// An upper bound on SSe(m', k) over every k and every m' <= m, from HSe and
// q = 1 - HSp.
long double SensCeiling(const Population& pop, long double hsens, long double q, std::int32_t m);

}  // namespace pravex::survey
