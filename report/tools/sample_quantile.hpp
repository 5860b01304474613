// The quantile the studies print their figures at: the repository's one percentile
// (formats/percentile.hpp) at a fraction, NaN for no values. Offers sample_quantile().
#pragma once

#include <vector>

#include "percentile.hpp"

namespace kexbench::report {

// `p` is 0..1.
inline double sample_quantile(std::vector<double> values, double p) {
    return kexbench::percentile(std::move(values), p * 100);
}

}  // namespace kexbench::report
