// The sample quantile the measuring programs in bench/ report: the repository's one percentile
// (formats/percentile.hpp) at a fraction. Offers sample_quantile().
#pragma once

#include <vector>

#include "percentile.hpp"

// The p-quantile (0 <= p <= 1) of a non-empty sample.
inline double sample_quantile(std::vector<double> values, double p) {
    return kexbench::percentile(std::move(values), p * 100);
}
