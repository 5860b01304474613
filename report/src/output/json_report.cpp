/*
 * Builds the JSON objects for a sweep and for a comparison out of finished analysis results,
 * without computing statistics itself. Missing figures keep their key with a null value, and
 * separate note keys give the reason, so a script can tell an undefined figure from a renamed key.
 * json_format.cpp passes the objects on to functions that add times, core counts and context, and
 * only then turns them into text.
 */
#include "output/json_report.hpp"

#include <optional>
#include <type_traits>

#include "analysis/estimator.hpp"
#include "output/count_statistics.hpp"
#include "output/interval_words.hpp"
#include "output/report_tables.hpp"
#include "output/value_cells.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kSchema = 3;

// Why a defined ratio's interval cannot be read as numbers; null when it can, or when the ratio
// itself is undefined.
Json ci_note(const std::optional<double>& ratio, const std::optional<Interval>& interval,
             const std::string& no_interval) {
    // An undefined ratio needs no word about its interval. For a defined one the note is null if
    // the interval is bounded, "interval unbounded" if it is not, and "no interval" with any
    // reason given if there is none.
    if (!ratio) return nullptr;
    const auto words = interval_words(interval, no_interval);
    return words ? Json(*words) : Json(nullptr);
}

}  // namespace

Json sweep_json(const SweepReport& report) {
    Json counts = Json::array();
    for (const SweepRow& sweep_row : sweep_rows(report)) {
        // A party count without an estimate keeps its place in `counts`, with the reason under
        // "no_estimate". `lost` is read on this branch only, where `count` is unset.
        if (!sweep_row.count) {
            Json row = {{"parties", sweep_row.parties},
                        {"estimate", nullptr},
                        {"estimate_ci", nullptr},
                        {"steady", nullptr}};
            for (const StatisticRow& statistic : count_statistics()) row[statistic.key] = nullptr;
            // Assigned after the nulls, so that if a statistic has the key "runs", its null is
            // replaced by the real number.
            row["runs"] = sweep_row.lost->runs;
            row["no_estimate"] = no_estimate_words(*sweep_row.lost);
            counts.push_back(std::move(row));
            continue;
        }
        const CountSummary& count = *sweep_row.count;
        Json row = {
            {"parties", count.parties},
            {"estimate", count.estimate},
            {"estimate_ci", interval_or_null(count.estimate_ci)},
            {"steady", count.steady},
        };
        // The keys come from the same list as the nulls above, so a statistic added to
        // count_statistics() appears in both kinds of row.
        for (const StatisticRow& statistic : count_statistics())
            row[statistic.key] = std::visit(
                [](const auto& value) -> Json {
                    // std::visit needs one return type for all alternatives, hence the explicit
                    // Json. The monostate case must be split off at compile time, because a Json
                    // cannot be built from it; it becomes null like any other missing figure.
                    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::monostate>)
                        return nullptr;
                    else
                        return value;
                },
                statistic.value(count));
        row["no_estimate"] = nullptr;
        counts.push_back(std::move(row));
    }
    Json model = nullptr;
    // The model's figures go out even if `trustworthy` is false, so a reader has to check that
    // flag before relying on them. Without a model the whole value stays null.
    if (report.model) {
        const CostModel& fit = report.model->fit;
        model = {
            {"statistic", report.statistic.name},
            {"key_generation_per_party", fit.key_generation_per_party},
            {"key_generation_per_party_ci", interval_or_null(report.model->key_generation_ci)},
            {"derivation", fit.derivation},
            {"derivation_ci", interval_or_null(report.model->derivation_ci)},
            {"r2", or_null(fit.r2)},
            {"max_residual_percent", or_null(fit.max_residual_percent)},
            {"trustworthy", report.model->trustworthy},
        };
    }
    return {{"schema", kSchema},
            {"sweeps", report.sweeps},
            {"counts", std::move(counts)},
            {"model", std::move(model)}};
}

Json comparison_json(const SweepComparison& comparison) {
    Json rows = Json::array();
    for (const CountComparison& row : comparison.counts) {
        rows.push_back({
            {"parties", row.parties},
            {"estimate_a", row.estimate_a},
            {"estimate_b", row.estimate_b},
            {"median_a", row.median_a},
            {"median_b", row.median_b},
            {"change_percent", or_null(row.change_percent)},
            {"change_ci_percent", interval_or_null(row.change_ci_percent)},
            {"significant", row.significant},
            {"steady", row.steady},
        });
    }
    // Starting as arrays keeps an empty list as [] instead of null. Of each entry only the party
    // count is passed on.
    Json only_in_a = Json::array(), only_in_b = Json::array();
    for (const OneSidedCount& count : comparison.only_in_a) only_in_a.push_back(count.parties);
    for (const OneSidedCount& count : comparison.only_in_b) only_in_b.push_back(count.parties);
    // Each note at the end takes a ratio with its own interval and its own reason; these three
    // arguments must stay matched, or a note would explain another figure's interval.
    return {{"schema", kSchema},
            {"sweeps_a", comparison.sweeps_a},
            {"sweeps_b", comparison.sweeps_b},
            {"statistic", comparison.statistic.name},
            {"comparison", std::move(rows)},
            {"only_in_a", std::move(only_in_a)},
            {"only_in_b", std::move(only_in_b)},
            {"geomean_counts", comparison.geomean_counts},
            {"geomean_ratio", or_null(comparison.geomean_ratio)},
            {"geomean_ci", interval_or_null(comparison.geomean_ci)},
            {"geomean_significant", comparison.geomean_significant},
            {"schedule", comparison.schedule ? Json(*comparison.schedule) : Json(nullptr)},
            {"paired", comparison.paired},
            {"judged", judged_name(comparison.judged)},
            {"derivation_ratio", or_null(comparison.derivation_ratio)},
            {"derivation_ratio_ci", interval_or_null(comparison.derivation_ratio_ci)},
            {"key_generation_ratio", or_null(comparison.key_generation_ratio)},
            {"key_generation_ratio_ci", interval_or_null(comparison.key_generation_ratio_ci)},
            {"geomean_ci_note", ci_note(comparison.geomean_ratio, comparison.geomean_ci,
                                        comparison.geomean_no_interval)},
            {"derivation_ratio_ci_note",
             ci_note(comparison.derivation_ratio, comparison.derivation_ratio_ci,
                     comparison.derivation_no_interval)},
            {"key_generation_ratio_ci_note",
             ci_note(comparison.key_generation_ratio, comparison.key_generation_ratio_ci,
                     comparison.key_generation_no_interval)}};
}

}  // namespace kexbench::report
