#include "json_report.hpp"

#include <optional>

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

Json or_null(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

Json sweep_json(const SweepReport& report) {
    Json counts = Json::array();
    for (const CountSummary& count : report.counts) {
        const Summary& s = count.stats;
        counts.push_back({
            {"parties", count.parties},
            {"runs", s.runs},
            {"min", s.min},
            {"median", s.median},
            {"mean", s.mean},
            {"stddev", or_null(s.stddev)},
            {"cov_percent", or_null(s.cov_percent)},
            {"p5", s.p5},
            {"p95", s.p95},
            {"max", s.max},
            {"far_outliers", s.far_outliers},
            {"median_per_derivation", or_null(count.median_per_derivation)},
        });
    }
    Json model = nullptr;
    if (report.model) {
        model = {
            {"key_generation_per_party", report.model->key_generation_per_party},
            {"derivation", report.model->derivation},
            {"r2", or_null(report.model->r2)},
            {"max_residual_percent", or_null(report.model->max_residual_percent)},
        };
    }
    return {{"counts", std::move(counts)}, {"model", std::move(model)}};
}

Json comparison_json(const SweepComparison& comparison) {
    Json rows = Json::array();
    for (const CountComparison& row : comparison.counts) {
        rows.push_back({
            {"parties", row.parties},
            {"median_a", row.median_a},
            {"median_b", row.median_b},
            {"change_percent", or_null(row.change_percent)},
            {"p_value", row.p_value},
            {"significant", row.significant},
        });
    }
    Json only_in_a = Json::array(), only_in_b = Json::array();
    for (const OneSidedCount& count : comparison.only_in_a) only_in_a.push_back(count.parties);
    for (const OneSidedCount& count : comparison.only_in_b) only_in_b.push_back(count.parties);
    return {{"comparison", std::move(rows)},
            {"only_in_a", std::move(only_in_a)},
            {"only_in_b", std::move(only_in_b)},
            {"geomean_ratio", or_null(comparison.geomean_ratio)}};
}

}  // namespace kexbench::report
