// The CI gate of --fail-if-slower: whether a comparison proves B slower than A by more than an
// allowed percentage, from the geomean change's 95 % interval. Offers GateVerdict and
// judge_slowdown().
#pragma once

#include <string>

#include "analysis/comparison.hpp"

namespace kexbench::report {

enum class GateOutcome {
    slower,    // the interval lies entirely above +allowed: fail
    within,    // it lies at or below +allowed, not entirely below 0
    below,     // it lies entirely below 0: B is faster
    unproven,  // it reaches above +allowed, or there is no interval
};

struct GateVerdict {
    GateOutcome outcome = GateOutcome::unproven;
    std::string line;  // one line that says so, with the figures
};

GateVerdict judge_slowdown(const SweepComparison& comparison, double allowed_percent);

}  // namespace kexbench::report
