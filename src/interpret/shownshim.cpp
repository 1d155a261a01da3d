#include "shownshim.h"

#include <cmath>

namespace pravex::interpret {

double ShownProbability(double value, double target, bool meets, int decimals)
{
    const long double scale = std::pow(10.0L, decimals);
    const double cut = static_cast<double>(std::floor(value * scale) / scale);
    if (meets && cut < target) return target;
    if (!meets && cut >= target) return static_cast<double>((std::ceil(target * scale) - 1) / scale);
    return cut;
}

}  // namespace pravex::interpret
