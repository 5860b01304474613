#include "sweep_report.hpp"

namespace kexbench::report {

SweepReport summarize_sweep(const Sweep& sweep) {
    SweepReport report;
    report.folder = sweep.folder.string();
    std::vector<ModelPoint> medians;
    for (const PartyResult& result : sweep.results) {
        CountSummary count{result.parties, summarize(result.cycles), std::nullopt};
        if (result.parties >= 2)
            count.median_per_derivation =
                count.stats.median / (static_cast<double>(result.parties) * (result.parties - 1));
        medians.push_back({result.parties, count.stats.median});
        report.counts.push_back(std::move(count));
    }
    report.model = fit_cost_model(medians);
    return report;
}

}  // namespace kexbench::report
