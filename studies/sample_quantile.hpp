// The quantile the study programs print their figures at: the repository's one percentile
// (formats/percentile.hpp) at a fraction. Offers sample_quantile().
#pragma once

#include <utility>
#include <vector>

#include "formats/percentile.hpp"

// `p` is 0..1; NaN for no values.
inline double sample_quantile(std::vector<double> values, double p) {
    return kexbench::percentile(std::move(values), p * 100);
}
