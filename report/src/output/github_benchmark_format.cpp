// --format github-benchmark: github-action-benchmark's custom JSON (customSmallerIsBetter), a
// list of {"name", "unit", "value", "range", "extra"}: the Bencher Metric Format's benchmarks
// and measures one entry each, the interval as the range, the context in "extra". The action
// alerts on this run's value over the previous run's, which only a cost can be judged by: a
// comparison gives B's figures as entries and its changes and ratios as words in "extra".
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/comparison.hpp"
#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/escaped_text.hpp"
#include "output/interval_words.hpp"
#include "output/report_format.hpp"
#include "output/report_tables.hpp"

namespace kexbench::report {

// The format whose JSON the class below parses again, so figures and intervals are computed there
// and not a second time here.
const ReportFormat& bmf_format();

namespace {

using Json = nlohmann::ordered_json;
using Lines = std::vector<std::string>;

const char* unit_of(std::string measure) {
    // A predicted setup, "setup_N=50_seconds": the unit of its measure.
    if (measure.starts_with("setup_N=")) measure = measure.substr(measure.find('_', 8) + 1);
    if (measure == "core_cycles") return "core cycles";
    if (measure == "cycles") return "cycles";
    if (measure == "seconds") return "s";
    if (measure == "instructions") return "instructions";
    if (measure == "change_percent") return "%";
    return "B/A";
}

// A change or a ratio, which a ratio of two runs cannot judge: words in "extra", not entries.
bool is_change(const std::string& measure) {
    return measure == "change_percent" || measure == "ratio";
}

// What a reader needs beside a figure: library and CPU (of A, then B), unit, how a comparison
// was judged.
Lines context_lines(const ReportContext& context, const std::string& judged = "") {
    Lines lines;
    const auto add = [&](const std::string& key, const std::optional<std::string>& value) {
        if (value && !value->empty()) lines.push_back(key + ": " + *value);
    };
    for (std::size_t side = 0; side < context.sides.size(); ++side) {
        const std::string prefix = context.sides.size() > 1 ? (side == 0 ? "A " : "B ") : "";
        // A set's sweeps are of one build: the first that has a context speaks for them.
        for (const LabelledContext& sweep : context.sides[side].sweeps)
            if (sweep.context) {
                add(prefix + "crypto", sweep.context->crypto);
                add(prefix + "cpu", sweep.context->cpu);
                break;
            }
    }
    add("unit", unit_name(context.unit));
    add("judged", judged);
    return lines;
}

// "+2.10% in B (95% interval +1.90% .. +2.30%)", with the interval's words when it has none.
std::string change_words(double ratio, const std::optional<Interval>& interval,
                         const std::string& no_interval) {
    std::string words = format_percent((ratio - 1) * 100, true) + " in B (";
    if (const auto missing = interval_words(interval, no_interval)) return words + *missing + ")";
    return words + confidence_label() + " interval " +
           format_percent((interval->low - 1) * 100, true) + " .. " +
           format_percent((interval->high - 1) * 100, true) + ")";
}

// Per benchmark, the lines its entries carry in "extra" beside the context; `every`: lines for
// every entry (the changes of benchmarks without an entry of their own, notes on the report).
struct Extras {
    Lines shared;
    std::map<std::string, Lines> own;
    Lines every;
};

// One entry per benchmark and measure of the BMF document, in its order, leaving out the
// changes when `changes_as_words`.
std::string entries(const std::string& bmf, const Extras& extras, bool changes_as_words) {
    Json out = Json::array();
    const Json document = Json::parse(bmf);
    for (const auto& [benchmark, measures] : document.items()) {
        Lines lines = extras.shared;
        if (const auto own = extras.own.find(benchmark); own != extras.own.end())
            lines.insert(lines.end(), own->second.begin(), own->second.end());
        lines.insert(lines.end(), extras.every.begin(), extras.every.end());
        std::string extra;
        for (const std::string& line : lines) extra += (extra.empty() ? "" : "\n") + line;
        for (const auto& [measure, metric] : measures.items()) {
            if ((changes_as_words && is_change(measure)) || measure == "kept_runs") continue;
            Json entry{{"name", benchmark + " " + measure},
                       {"unit", unit_of(measure)},
                       {"value", metric["value"]}};
            if (metric.contains("lower_value"))
                entry["range"] = Json(metric["lower_value"]).dump() + " .. " +
                                 Json(metric["upper_value"]).dump();
            entry["extra"] = extra;
            out.push_back(std::move(entry));
        }
    }
    return escaped_json(out.dump(2, ' ', false, Json::error_handler_t::replace)) + '\n';
}

// The benchmarks a comparison's BMF document gives no figure of B for: their changes go to
// every entry, since no entry of their own carries them.
using Changes = std::vector<std::pair<std::string, std::string>>;  // benchmark, its line

void place_changes(const std::string& bmf, const Changes& changes, Extras& extras) {
    const Json document = Json::parse(bmf);
    for (const auto& [benchmark, line] : changes) {
        bool has_figure = false;
        if (document.contains(benchmark))
            for (const auto& [measure, metric] : document[benchmark].items())
                has_figure = has_figure || !is_change(measure);
        if (has_figure)
            extras.own[benchmark].push_back(line);
        else
            extras.every.push_back(benchmark + " " + line);
    }
}

class GithubBenchmarkFormat : public ReportFormat {
  public:
    std::string sweep(const ReportResult& result, bool details) const override {
        const SweepReport& report = result.sides.front().report;
        Extras extras{context_lines(result.context), {}, {}};
        if (report.model && !report.model->trustworthy) {
            std::string reasons;
            for (const std::string& reason : report.model->distrust_reasons)
                reasons += (reasons.empty() ? "" : "; ") + reason;
            extras.every.push_back("model NOT TRUSTWORTHY (" + reasons +
                                   "): kexbench/b and kexbench/a left out");
        }
        // Its kept_runs is no cost to alert on: words beside every figure instead.
        for (const CountWithoutEstimate& count : report.without_estimate)
            extras.every.push_back("kexbench/N=" + std::to_string(count.parties) + ": " +
                                   no_estimate_words(count));
        return entries(bmf_format().sweep(result, details), extras, false);
    }

    std::string comparison(const ReportResult& result) const override {
        const SweepComparison& comparison = *result.comparison;
        const std::string bmf = bmf_format().comparison(result);
        Extras extras{context_lines(result.context, judged_name(comparison.judged)), {}, {}};
        Changes changes;
        for (const CountComparison& row : comparison.counts) {
            std::string line;
            if (!row.change_percent)
                line = "change: none (A's estimate is 0)";
            else if (!row.change_ci_percent)
                line = "change: " + format_percent(*row.change_percent, true) +
                       " in B (not judged: a side has one sweep)";
            else
                line = "change: " +
                       change_words(1 + *row.change_percent / 100,
                                    ratio_of_percent(*row.change_ci_percent), "") +
                       (row.significant ? ", changed" : ", ~ (no change shown)");
            changes.emplace_back("kexbench/N=" + std::to_string(row.parties), line);
        }
        const auto ratio = [&](const char* benchmark, const std::optional<double>& value,
                               const std::optional<Interval>& interval, const std::string& why) {
            if (value)
                changes.emplace_back(benchmark, "change: " + change_words(*value, interval, why));
        };
        ratio("kexbench/geomean", comparison.geomean_ratio, comparison.geomean_ci,
              comparison.geomean_no_interval);
        if (comparison.models_trustworthy) {
            ratio("kexbench/b", comparison.derivation_ratio, comparison.derivation_ratio_ci,
                  comparison.derivation_no_interval);
            ratio("kexbench/a", comparison.key_generation_ratio, comparison.key_generation_ratio_ci,
                  comparison.key_generation_no_interval);
        } else {
            extras.every.push_back(
                "model NOT TRUSTWORTHY on a side: the b and a ratios are left out");
        }
        place_changes(bmf, changes, extras);
        return entries(bmf, extras, true);
    }

    // The b ratios as words: the cheapest's own cost is what a service alerts on.
    std::string ranking(const ReportResult& result) const override {
        const std::string bmf = bmf_format().ranking(result);
        // Each build's own library beside its entries, instead of A's and B's.
        Extras extras{{"unit: " + (result.ranking->exact ? std::string("instructions")
                                                         : unit_name(result.context.unit))},
                      {},
                      {}};
        for (const RankedBuild& build : result.ranking->builds) {
            Lines& own = extras.own["kexbench/" + build.label];
            if (build.crypto) own.push_back("crypto: " + *build.crypto);
            if (build.crypto_code) own.push_back("crypto_code: " + *build.crypto_code);
            if (build.ratio_to_cheapest && (build.judged || result.ranking->exact) &&
                &build != &result.ranking->builds.front()) {
                std::string line =
                    "b over the cheapest's: x" + format_exact(*build.ratio_to_cheapest);
                if (const auto words =
                        interval_words(build.ratio_to_cheapest_ci, build.ratio_no_interval))
                    line += " (" + *words + ")";
                else
                    line += " (" + confidence_label() + " interval " +
                            format_exact(build.ratio_to_cheapest_ci->low) + " .. " +
                            format_exact(build.ratio_to_cheapest_ci->high) + ")";
                own.push_back(
                    line + ", judged " + (build.judged ? judged_name(*build.judged) : "exact") +
                    (build.tied_with_above ? ", not told apart from the build above" : ""));
            }
        }
        return entries(bmf, extras, true);
    }

    // Each entry names its machine and library; the ratios within a machine as words.
    std::string machines(const ReportResult& result) const override {
        const MachineTable& table = *result.machines;
        Extras extras{{"unit: " + unit_name(result.context.unit)}, {}, {}};
        for (const MachineBuild& build : table.builds)
            for (std::size_t m = 0; m < table.machines.size(); ++m) {
                const auto& cell = build.cells[m];
                if (!cell) continue;
                const Machine& machine = table.machines[m];
                Lines& own = extras.own["kexbench/" + machine.name + "/" + build.label];
                if (machine.cpu) own.push_back("cpu: " + *machine.cpu);
                if (machine.cpu_features) own.push_back("cpu_features: " + *machine.cpu_features);
                if (build.crypto) own.push_back("crypto: " + *build.crypto);
                if (build.crypto_code) own.push_back("crypto_code: " + *build.crypto_code);
                if (cell->ratio_to_cheapest && cell->judged) {
                    std::string line = "b over this machine's cheapest: x" +
                                       format_exact(*cell->ratio_to_cheapest);
                    if (const auto words =
                            interval_words(cell->ratio_to_cheapest_ci, cell->ratio_no_interval))
                        line += " (" + *words + ")";
                    else
                        line += " (" + confidence_label() + " interval " +
                                format_exact(cell->ratio_to_cheapest_ci->low) + " .. " +
                                format_exact(cell->ratio_to_cheapest_ci->high) + ")";
                    own.push_back(line + ", judged " + judged_name(*cell->judged));
                }
            }
        return entries(bmf_format().machines(result), extras, true);
    }

    std::string instruction_sweep(const InstructionSide& side,
                                  const InstructionSummary& summary) const override {
        const Extras extras{
            {"crypto: " + side.crypto.value_or("unknown"), "unit: instructions"}, {}, {}};
        return entries(bmf_format().instruction_sweep(side, summary), extras, false);
    }

    std::string instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                       const InstructionComparison& comparison) const override {
        const std::string bmf = bmf_format().instruction_comparison(a, b, comparison);
        Extras extras{{"A crypto: " + a.crypto.value_or("unknown"),
                       "B crypto: " + b.crypto.value_or("unknown"), "unit: instructions"},
                      {},
                      {}};
        // Counts are exact: any difference is a change.
        const auto exact = [](double ratio, bool changed) {
            return "change: " + format_percent((ratio - 1) * 100, true) + " in B" +
                   (changed ? ", changed" : ", none");
        };
        Changes changes;
        for (const InstructionRow& row : comparison.rows)
            changes.emplace_back("kexbench/N=" + std::to_string(row.parties),
                                 exact(1 + row.change_percent / 100, row.significant));
        if (comparison.geomean_ratio)
            changes.emplace_back("kexbench/geomean",
                                 exact(*comparison.geomean_ratio, comparison.geomean_significant));
        if (comparison.derivation_ratio)
            changes.emplace_back("kexbench/b", exact(*comparison.derivation_ratio,
                                                     *comparison.derivation_ratio != 1));
        if (comparison.key_generation_ratio)
            changes.emplace_back("kexbench/a", exact(*comparison.key_generation_ratio,
                                                     *comparison.key_generation_ratio != 1));
        place_changes(bmf, changes, extras);
        return entries(bmf, extras, true);
    }
};

}  // namespace

const ReportFormat& github_benchmark_format() {
    static const GithubBenchmarkFormat format;
    return format;
}

}  // namespace kexbench::report
