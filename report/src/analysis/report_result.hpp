// The whole result of one report, built from its loaded sides: every figure, judgement and warning
// a format shows, and what the chart draws. Offers LabelledContext, SideContext, ReportContext,
// ResultSide, ReportResult, ReportRequest and build_report().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/comparison.hpp"
#include "analysis/core_cycle_side.hpp"
#include "analysis/folder_checks.hpp"
#include "analysis/log_interval.hpp"
#include "analysis/machine_table.hpp"
#include "analysis/ranking.hpp"
#include "analysis/sweep_report.hpp"
#include "analysis/time_units.hpp"
#include "input/loaded_side.hpp"
#include "input/run_context.hpp"

namespace kexbench::report {

struct LabelledContext {
    std::string label;  // how the sweep is named in a list: "A", "B/2", a folder
    std::optional<RunContext> context;
};

struct SideContext {
    std::vector<LabelledContext> sweeps;  // one per sweep of the side, labelled by its folder
    std::optional<double> counter_hz;     // what times on this side are computed with
    std::vector<bool> readings;           // per sweep: it has every count's readings file
    // With the unit core cycles: per count, the runs kept and the core clock.
    std::vector<CoreCount> core_counts;
    bool canary = false;  // with core cycles: every sweep had a canary, so runs were selected
    // With core cycles through the reference: per sweep, its reference level in core cycles.
    std::vector<double> reference_levels;
    std::vector<std::optional<Interval>> reference_level_cis;  // per sweep, beside its level
    std::vector<std::size_t> references_near_level;            // per sweep, beside its level
};

// What every report carries besides its table's figures: the unit, the sides' contexts and core
// cycles, and the warnings about the folders.
struct ReportContext {
    Unit unit = Unit::cycles;
    // Core cycles through the reference exchange, on every side (the sides' reference_levels).
    bool through_reference = false;
    // Why the sides cannot be given in core cycles (without naming the folder); nothing when
    // they can.
    std::optional<std::string> core_cycles_unavailable;
    std::vector<SideContext> sides;  // one, or A then B; none: nothing to add to the report
    std::vector<Finding> findings;
};

// One side as the report gives it.
struct ResultSide {
    const LoadedSide* loaded = nullptr;  // points into the loaded sides, which outlive the result
    std::string folder;                  // as given on the command line
    SweepReport report;                  // in the report's unit
    std::optional<CoreSide> core;        // when its readings allow core cycles
};

struct ReportResult {
    ReportContext context;
    std::vector<ResultSide> sides;              // one, or A then B, or the sides ranked
    std::optional<SweepComparison> comparison;  // B against A, with two sides
    std::optional<Ranking> ranking;             // three or more sides, or two asked to be ranked
    // Sides of more than one machine: their builds by machine, each ranked within its machine
    // alone (then nothing else is set but the context's unit and findings).
    std::optional<MachineTable> machines;
};

// What a report is asked for besides its sides.
struct ReportRequest {
    std::optional<Unit> unit;  // nothing: the default the readings and frequencies allow
    bool rank = false;         // two sides ranked instead of compared
    std::vector<unsigned> at;  // group sizes to predict the whole setup's cost at, in a ranking
    std::optional<CountRange> fit_counts;    // every model fitted on these counts alone
    std::vector<std::string> machine_names;  // names the machines of a table across machines
};

// The report of one side, of B against A, of the sides ranked, or of sides from several machines
// as a table across them. InputError or UsageError (report_unit.hpp) when the unit cannot be
// shown; InputError when lockstep sides do not line up; UsageError for machine names that do not
// match the machines, or a unit or --at that a table across machines does not give.
ReportResult build_report(const LoadedSides& loaded, const ReportRequest& request);
ReportResult build_report(const LoadedSides& loaded, std::optional<Unit> unit);

}  // namespace kexbench::report
