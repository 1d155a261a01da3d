#include "shownshim.h"

#include <cmath>

namespace pravex::interpret {

double ShownProbability(double value, double target, bool meets, int decimals)
{
    const long double scale = std::pow(10.0L, decimals);
    const double cut = static_cast<double>(std::floor(value * scale) / scale);
    if (meets && cut < target) return target;
    // The target's own decimals, not its double's (0.16 is 1600.0000000000002 units).
    if (!meets && cut >= target) return static_cast<double>((std::ceil(target * scale * (1 - 1e-12L)) - 1) / scale);
    return cut;
}

}  // namespace pravex::interpret
