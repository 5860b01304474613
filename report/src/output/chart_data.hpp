// Turns a loaded sweep and its summary into what the chart draws, in cycles or seconds, with a
// label saying what was measured. Offers side_label() and chart_side().
#pragma once

#include <optional>
#include <string>

#include "chart.hpp"
#include "result_dir.hpp"
#include "run_context.hpp"
#include "sweep_report.hpp"

namespace kexbench::report {

// "libsodium 1.0.18, AMD EPYC 7B13, 2.5961 GHz: results/a"; the folder alone without a context.
std::string side_label(const std::optional<RunContext>& context, const std::string& folder);

// `counter_hz` set: values in seconds, otherwise in cycles.
ChartSide chart_side(const Sweep& sweep, const SweepReport& report, std::string label,
                     std::optional<double> counter_hz);

}  // namespace kexbench::report
