// What a report in core cycles shows per count, quiet runs, core clock and marks, as cells and JSON
// keys. Offers the marks, find_core_count(), core_ghz(), with_mark(), mostly_preempted() and JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "analysis/core_cycle_side.hpp"

namespace kexbench::report {

// The mark of a count with too few quiet runs in readable tables.
inline constexpr const char* kFewQuietMark = "few quiet";
// A count of which a sweep lost too many runs to preemption: CoreCount::many_preempted or
// too_few_unpreempted, as the sweep's finding warns.
inline constexpr const char* kPreemptedMark = "preempted";

// The side's core-cycle figures of that count; null when it has none.
const CoreCount* find_core_count(std::span<const CoreCount> counts, unsigned parties);

// The core clock in GHz to three decimals: "3.100".
std::string core_ghz(double hz);

// A readable mark cell with `mark` after any mark already there: "unsteady, few quiet".
std::string with_mark(std::string cell, const char* mark);

// As the sweep's preempted_runs finding warns, sweep by sweep.
bool mostly_preempted(const CoreCount& count);

// Per count of "counts": "quiet_runs", "kept_runs", "core_hz", "few_quiet_runs"; "runs" counts
// every run.
void add_core_json(nlohmann::ordered_json& json, std::span<const CoreCount> counts);
// Per row of "comparison": the same keys per side, "_a" and "_b".
void add_core_comparison_json(nlohmann::ordered_json& json, std::span<const CoreCount> a,
                              std::span<const CoreCount> b);

}  // namespace kexbench::report
