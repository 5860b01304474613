// The JSON form of sweep and comparison reports, a stable interface for scripts: fixed key
// order, raw full-precision numbers, null for undefined figures. Offers sweep_json(),
// comparison_json().
#pragma once

#include <nlohmann/json.hpp>

#include "analysis/comparison.hpp"
#include "analysis/sweep_report.hpp"

namespace kexbench::report {

nlohmann::ordered_json sweep_json(const SweepReport& report);
nlohmann::ordered_json comparison_json(const SweepComparison& comparison);

}  // namespace kexbench::report
