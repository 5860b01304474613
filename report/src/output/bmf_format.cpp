// --format bmf: Bencher Metric Format, {"<benchmark>": {"<measure>": {"value", "lower_value",
// "upper_value"}}}: one benchmark per party count ("kexbench/N=10") and the model's b and a,
// in the unit's measure with the 95 % interval as the bounds; a model the report does not
// trust is left out, and a count without an estimate has only its kept_runs. A comparison gives
// B's figures, which a service's threshold can judge run after run, and beside them the change. The
// figures are the report's own, digit for digit.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "output/escaped_text.hpp"
#include "output/report_format.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

// A unit's measures: cycle figures as they are, or over the counter frequency (seconds), as
// the JSON report's "<key>_s" values are computed.
struct Measure {
    const char* name;
    double divisor = 1;
};

std::vector<Measure> measures(const ReportContext& context, std::size_t side) {
    std::optional<double> hz;
    if (side < context.sides.size()) hz = context.sides[side].counter_hz;
    switch (context.unit) {
        case Unit::core_cycles:
            return {{"core_cycles"}};
        case Unit::cycles:
            return {{"cycles"}};
        case Unit::time:
            if (hz) return {{"seconds", *hz}};
            return {};
        case Unit::both:
            if (hz) return {{"cycles"}, {"seconds", *hz}};
            return {{"cycles"}};
    }
    return {};
}

// {"value", "lower_value", "upper_value"}, the bounds when there is an interval.
Json metric(double value, const std::optional<Interval>& bounds, double divisor = 1) {
    Json out{{"value", divisor == 1 ? value : value / divisor}};
    if (bounds) {
        out["lower_value"] = divisor == 1 ? bounds->low : bounds->low / divisor;
        out["upper_value"] = divisor == 1 ? bounds->high : bounds->high / divisor;
    }
    return out;
}

std::string count_name(unsigned parties) { return "kexbench/N=" + std::to_string(parties); }

std::string dumped(const Json& json) {
    return escaped_json(json.dump(2, ' ', false, Json::error_handler_t::replace)) + '\n';
}

class BmfFormat : public ReportFormat {
  public:
    std::string sweep(const ReportResult& result, bool) const override {
        const SweepReport& report = result.sides.front().report;
        Json out = Json::object();
        const auto units = measures(result.context, 0);
        for (const CountSummary& count : report.counts)
            for (const Measure& m : units)
                out[count_name(count.parties)][m.name] =
                    metric(count.estimate, count.estimate_ci, m.divisor);
        // A count without an estimate has no figure in the unit, only the runs it kept.
        for (const CountWithoutEstimate& count : report.without_estimate)
            out[count_name(count.parties)]["kept_runs"] = {{"value", count.kept_runs}};
        // A service would chart and alert on an untrustworthy b as on any other.
        if (report.model && report.model->trustworthy)
            for (const Measure& m : units) {
                const CostModel& fit = report.model->fit;
                out["kexbench/b"][m.name] =
                    metric(fit.derivation, report.model->derivation_ci, m.divisor);
                out["kexbench/a"][m.name] = metric(fit.key_generation_per_party,
                                                   report.model->key_generation_ci, m.divisor);
            }
        return dumped(out);
    }

    std::string comparison(const ReportResult& result) const override {
        const SweepComparison& comparison = *result.comparison;
        Json out = Json::object();
        const auto units = measures(result.context, 1);
        for (const CountComparison& row : comparison.counts) {
            Json& bench = out[count_name(row.parties)];
            for (const Measure& m : units)
                bench[m.name] = metric(row.estimate_b, std::nullopt, m.divisor);
            if (row.change_percent)
                bench["change_percent"] = metric(*row.change_percent, row.change_ci_percent);
        }
        // B's geometric mean over the counts of the geomean ratio.
        if (comparison.geomean_estimate_b)
            for (const Measure& m : units)
                out["kexbench/geomean"][m.name] =
                    metric(*comparison.geomean_estimate_b, std::nullopt, m.divisor);
        // B / A, as the JSON report's ratios.
        const auto ratio = [&](const char* name, const std::optional<double>& value,
                               const std::optional<Interval>& interval) {
            if (value) out[name]["ratio"] = metric(*value, interval);
        };
        ratio("kexbench/geomean", comparison.geomean_ratio, comparison.geomean_ci);
        if (comparison.models_trustworthy) {
            ratio("kexbench/b", comparison.derivation_ratio, comparison.derivation_ratio_ci);
            ratio("kexbench/a", comparison.key_generation_ratio,
                  comparison.key_generation_ratio_ci);
        }
        return dumped(out);
    }

    // One benchmark per build: its b in the unit's measures, its b over the cheapest's and, with
    // --at, each predicted setup ("setup_N=50_<measure>").
    std::string ranking(const ReportResult& result) const override {
        Json out = Json::object();
        for (const RankedBuild& build : result.ranking->builds) {
            Json& bench = out["kexbench/" + build.label];
            bench = Json::object();
            if (!build.derivation) continue;
            const std::vector<Measure> units = result.ranking->exact
                                                   ? std::vector<Measure>{{"instructions"}}
                                                   : measures(result.context, build.side);
            for (const Measure& m : units)
                bench[m.name] = metric(*build.derivation, build.derivation_ci, m.divisor);
            if (build.ratio_to_cheapest)
                bench["ratio"] = metric(*build.ratio_to_cheapest, build.ratio_to_cheapest_ci);
            for (const PredictedSetup& setup : build.predicted) {
                const std::string n = "setup_N=" + std::to_string(setup.parties) + "_";
                bench[n + units.front().name] = metric(setup.cycles, setup.cycles_ci);
                if (setup.seconds) bench[n + "seconds"] = metric(*setup.seconds, setup.seconds_ci);
            }
        }
        return dumped(out);
    }

    // One benchmark per build and machine ("kexbench/<machine>/<build>"): its b in core cycles and
    // in seconds at that machine's core clock, and its b over that machine's cheapest.
    std::string machines(const ReportResult& result) const override {
        Json out = Json::object();
        const MachineTable& table = *result.machines;
        for (const MachineBuild& build : table.builds)
            for (std::size_t m = 0; m < table.machines.size(); ++m) {
                const auto& cell = build.cells[m];
                if (!cell || !cell->derivation) continue;
                Json& bench = out["kexbench/" + table.machines[m].name + "/" + build.label];
                bench["core_cycles"] = metric(*cell->derivation, cell->derivation_ci);
                if (cell->seconds_per_derivation)
                    bench["seconds"] =
                        metric(*cell->seconds_per_derivation, cell->seconds_per_derivation_ci);
                if (cell->ratio_to_cheapest)
                    bench["ratio"] = metric(*cell->ratio_to_cheapest, cell->ratio_to_cheapest_ci);
            }
        return dumped(out);
    }

    // Instruction counts are exact: the bounds are the fewest and most of a count's runs.
    std::string instruction_sweep(const InstructionSide&,
                                  const InstructionSummary& summary) const override {
        Json out = Json::object();
        for (const InstructionCount& count : summary.counts)
            out[count_name(count.parties)]["instructions"] = {{"value", count.instructions},
                                                              {"lower_value", count.min},
                                                              {"upper_value", count.max}};
        if (summary.model) {
            out["kexbench/b"]["instructions"] = {{"value", summary.model->derivation}};
            out["kexbench/a"]["instructions"] = {
                {"value", summary.model->key_generation_per_party}};
        }
        return dumped(out);
    }

    std::string instruction_comparison(const InstructionSide&, const InstructionSide&,
                                       const InstructionComparison& comparison) const override {
        Json out = Json::object();
        for (const InstructionRow& row : comparison.rows) {
            Json& bench = out[count_name(row.parties)];
            bench["instructions"] = {{"value", row.instructions_b}};
            bench["change_percent"] = {{"value", row.change_percent}};
        }
        // B's model, then B / A.
        if (comparison.b.model) {
            out["kexbench/b"]["instructions"] = {{"value", comparison.b.model->derivation}};
            out["kexbench/a"]["instructions"] = {
                {"value", comparison.b.model->key_generation_per_party}};
        }
        const auto ratio = [&](const char* name, const std::optional<double>& value) {
            if (value) out[name]["ratio"] = {{"value", *value}};
        };
        ratio("kexbench/geomean", comparison.geomean_ratio);
        ratio("kexbench/b", comparison.derivation_ratio);
        ratio("kexbench/a", comparison.key_generation_ratio);
        return dumped(out);
    }
};

}  // namespace

const ReportFormat& bmf_format() {
    static const BmfFormat format;
    return format;
}

}  // namespace kexbench::report
