// One side as loaded and reviewed: its folders' findings, its readings and, when the readings
// allow, the side in core cycles. Offers ReviewedSide, review() and side_context().
#pragma once

#include <optional>

#include "analysis/core_cycle_side.hpp"
#include "analysis/report_result.hpp"
#include "analysis/side_readings.hpp"
#include "analysis/side_review.hpp"
#include "input/loaded_side.hpp"

namespace kexbench::report {

struct ReviewedSide {
    const SweepSet* set = nullptr;  // the loaded side's
    SideReview review;
    SideReadings readings;
    std::optional<CoreSide> core;
};

ReviewedSide review(const LoadedSide& side);

// A side's sweeps as they are named in headers and the JSON context.
SideContext side_context(const ReviewedSide& side);

}  // namespace kexbench::report
