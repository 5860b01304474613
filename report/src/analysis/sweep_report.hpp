// One sweep's summary: statistics per party count and the cost model fitted to their medians.
// Offers summarize_sweep().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cost_model.hpp"
#include "result_dir.hpp"
#include "statistics.hpp"

namespace kexbench::report {

struct CountSummary {
    unsigned parties = 0;
    Summary stats;
    // median / (N (N - 1)): every party derives one secret with each other party.
    std::optional<double> median_per_derivation;
};

struct SweepReport {
    std::string folder;
    std::vector<CountSummary> counts;  // ascending party count
    std::optional<CostModel> model;    // nothing when too few counts to fit
};

SweepReport summarize_sweep(const Sweep& sweep);

}  // namespace kexbench::report
