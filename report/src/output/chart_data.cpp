#include "chart_data.hpp"

#include <cstdio>
#include <vector>

#include "run_trace.hpp"

namespace kexbench::report {

std::string side_label(const std::optional<RunContext>& context, const std::string& folder) {
    if (!context) return folder;
    std::string what;
    auto add = [&](const std::optional<std::string>& part) {
        if (part && !part->empty()) what += (what.empty() ? "" : ", ") + *part;
    };
    add(context->crypto);
    add(context->cpu);
    if (const auto hz = context->counter_hz()) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.4f GHz", *hz / 1e9);
        add(std::string(buffer));
    }
    return what.empty() ? folder : what + ": " + folder;
}

ChartSide chart_side(const Sweep& sweep, const SweepReport& report, std::string label,
                     std::optional<double> counter_hz) {
    const double scale = counter_hz ? 1 / *counter_hz : 1;
    ChartSide side{std::move(label), {}, report.model, {}, scale};
    if (side.model) {
        side.model->key_generation_per_party *= scale;
        side.model->derivation *= scale;
    }
    for (const CountSummary& count : report.counts) {
        const double per_operation = scale / key_operations(count.parties);
        side.per_operation.push_back({count.parties, count.stats.median * per_operation,
                                      count.stats.p5 * per_operation,
                                      count.stats.p95 * per_operation});
    }
    std::vector<TraceCount> counts;
    for (const PartyResult& result : sweep.results)
        counts.push_back({result.parties, result.cycles});
    side.traces.push_back(trace_runs(counts));
    return side;
}

}  // namespace kexbench::report
