// The sides' reference levels as a comparison judges them: whether every side has one, their
// uncertainty, B's level over A's, and lockstep rounds whose levels disagree although the sides
// claim one build. Offers every_side_has_reference(), single_sweep_level_se(), mean_level_se(),
// level_ratio(), build_claim() and lockstep_level_findings().
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/folder_checks.hpp"
#include "analysis/reviewed_side.hpp"
#include "input/run_context.hpp"

namespace kexbench::report {

// Core cycles through the reference only when every side has it, so that two sides' estimates
// are the same statistic.
bool every_side_has_reference(std::span<const ReviewedSide> sides);

// The log standard error of a one-sweep side's reference level; 0 for a set, whose sweeps'
// spread holds their levels', or without the reference.
double single_sweep_level_se(const ReviewedSide& side);

// The mean over a side's sweeps of their levels' log standard errors.
double mean_level_se(const ReviewedSide& side);

// The geometric mean over the rounds of B's level over A's.
std::optional<double> level_ratio(const ReviewedSide& a, const ReviewedSide& b);

// What a context says of the build that ran: the same text on both sides claims the same code.
// The library's file, digest and chosen X25519 code count too: one build running libsodium's AVX
// code on one side and its portable code on the other claims two codes, not one.
std::string build_claim(const std::optional<RunContext>& context);

// Lockstep rounds whose sides claim one build, yet whose reference levels, read at the same
// moments on one CPU, differ beyond both levels' intervals: one level is wrong, or the code
// differs in a way the contexts do not record (a preloaded library, the library's own flags).
std::vector<Finding> lockstep_level_findings(const ReviewedSide& a, const ReviewedSide& b);

}  // namespace kexbench::report
