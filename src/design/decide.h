// Whether a probability reaches its target, decided as the design finder
// decides: by the long double value, except within kTieWidth of the target,
// where the probability is formed again in 50 decimal digits on the inputs as
// decimals (the shortest text that reads back as each double) and values
// within kPreciseEqual of the target count as equal; a target of 1 is reached
// only where the support makes the probability exactly 1. The design finder
// and the survey both decide here, so that a tie falls the same way in each.
#pragma once

#include <boost/multiprecision/cpp_dec_float.hpp>

#include <charconv>
#include <cmath>
#include <string>

#include "design/design.h"
#include "numberfields/decimals.h"

namespace pravex::design {

// 50 significant decimal digits: the decimal inputs (0.95, 0.02, ...) and
// their differences from 1 are exact, so a probability that equals a target
// as decimals compares equal here.
using Precise50 = boost::multiprecision::number<boost::multiprecision::cpp_dec_float<50>,
                                                boost::multiprecision::et_off>;

// Two 50-digit values this close count as equal: above the 50-digit rows'
// error bound (below 1e-44), far below any difference the inputs can make.
inline const Precise50 kPreciseEqual("1e-40");

// The shortest decimal that reads back as x (what the user typed), in 50 digits.
inline Precise50 DecimalOf(double x)
{
    return Precise50(ShortestDecimal(x));
}

// exactOne: the support makes the probability exactly 1 (read only for a
// target of 1); precise(): the probability in 50 digits (called only within
// kTieWidth of the target).
template <class Precise>
bool Decide(long double value, double target, bool exactOne, Precise precise)
{
    if (target == 1) return exactOne;
    if (std::fabs(value - static_cast<long double>(target)) > kTieWidth) return value >= target;
    const Precise50 exact = precise();
    const Precise50 goal = DecimalOf(target);
    return exact >= goal || abs(exact - goal) <= kPreciseEqual;
}

}  // namespace pravex::design
