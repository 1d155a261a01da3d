// Whether a probability reaches its target, decided as the design finder
// decides: by the long double value, except within design::kTieWidth of the
// target, where the probability is formed again in 50 decimal digits on the
// inputs as decimals (the shortest text that reads back as each double) and
// values within 1e-40 of the target count as equal; a target of 1 is reached
// only where the support makes the probability exactly 1.
#pragma once

#include <boost/multiprecision/cpp_dec_float.hpp>

#include <charconv>
#include <cmath>
#include <string>

#include "design.h"

namespace pravex::survey {

using Precise50 = boost::multiprecision::number<boost::multiprecision::cpp_dec_float<50>,
                                                boost::multiprecision::et_off>;

// The shortest decimal that reads back as x, in 50 digits.
inline Precise50 DecimalOf(double x)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, x).ptr;
    return Precise50(std::string(text, end));
}

// exactOne: the support makes the probability exactly 1; precise(): the
// probability in 50 digits.
template <class Precise>
bool Decide(long double value, double target, bool exactOne, Precise precise)
{
    if (target == 1) return exactOne;
    if (std::fabs(value - static_cast<long double>(target)) > design::kTieWidth) return value >= target;
    const Precise50 exact = precise();
    const Precise50 goal = DecimalOf(target);
    return exact >= goal || abs(exact - goal) <= Precise50("1e-40");
}

}  // namespace pravex::survey
