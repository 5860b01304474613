// What a report in core cycles shows per count besides its figures: the quiet runs kept, the
// core clock, and the mark of a count with too few quiet runs, in tables and JSON. Offers
// add_core_columns(), add_core_comparison_columns(), add_core_json(), add_core_comparison_json()
// and few_quiet_counts().
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "analysis/core_cycle_side.hpp"
#include "output/report_tables.hpp"
#include "output/table.hpp"

namespace kexbench::report {

// The mark of a count with too few quiet runs in readable tables.
inline constexpr const char* kFewQuietMark = "few quiet";
// A count of which a sweep lost too many runs to preemption: CoreCount::many_preempted or
// too_few_unpreempted, as the sweep's finding warns.
inline constexpr const char* kPreemptedMark = "preempted";

// A sweep table (first column: parties): readable gets "quiet" and "core GHz" after "runs" and
// the mark; exact gets "quiet_runs", "core_hz" and "few_quiet_runs" at the end. "runs" counts
// every run of the count, while the figures are over those kept. Nothing changes without
// `counts`.
void add_core_columns(Table& table, const std::vector<CoreCount>& counts, CellStyle style);

// A comparison table, exact only: "quiet_runs_a", "quiet_runs_b", "core_hz_a", "core_hz_b" at
// the end; readable tables get the mark.
void add_core_comparison_columns(Table& table, const std::vector<CoreCount>& a,
                                 const std::vector<CoreCount>& b, CellStyle style);

// Per count of "counts": "quiet_runs", "kept_runs", "core_hz", "few_quiet_runs"; "runs" counts
// every run.
void add_core_json(nlohmann::ordered_json& json, const std::vector<CoreCount>& counts);
// Per row of "comparison": the same keys per side, "_a" and "_b".
void add_core_comparison_json(nlohmann::ordered_json& json, const std::vector<CoreCount>& a,
                              const std::vector<CoreCount>& b);

// The counts of either side with too few quiet runs, ascending.
std::vector<unsigned> few_quiet_counts(const std::vector<CoreCount>& a,
                                       const std::vector<CoreCount>& b = {});

}  // namespace kexbench::report
