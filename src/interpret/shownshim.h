// The shown-value rule, until the design module's own (shownvalue.h,
// pravex::design::ShownProbability, the same signature) is on this branch:
// then this header becomes `using design::ShownProbability;` and its .cpp goes.
//
// A probability shown beside a target: cut (not rounded) to `decimals`
// decimals; where that disagrees with the decision, the nearest value on its
// side: the target itself for a value that meets it, the target less
// 10^-decimals for one that fails.
#pragma once

namespace pravex::interpret {

double ShownProbability(double value, double target, bool meets, int decimals = 4);

}  // namespace pravex::interpret
