// The long double rows, compiled once for every user.
#include "tails/tails.h"

namespace pravex {

template class PmfRow<long double>;
template class ExactMixture<long double>;

}  // namespace pravex
