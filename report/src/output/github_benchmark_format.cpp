// --format github-benchmark: github-action-benchmark's custom JSON (customSmallerIsBetter), a
// list of {"name", "unit", "value", "range", "extra"}: the Bencher Metric Format's benchmarks
// and measures one entry each, the interval as the range, the context in "extra".
#include <nlohmann/json.hpp>
#include <string>

#include "analysis/comparison.hpp"
#include "output/escaped_text.hpp"
#include "output/report_format.hpp"

namespace kexbench::report {

// The format whose JSON the class below parses again, so figures and intervals are computed there
// and not a second time here.
const ReportFormat& bmf_format();

namespace {

using Json = nlohmann::ordered_json;

// A measure that matches none of these names is taken to be a ratio, so a new BMF measure with a
// unit of its own needs a line here.
const char* unit_of(const std::string& measure) {
    if (measure == "core_cycles") return "core cycles";
    if (measure == "cycles") return "cycles";
    if (measure == "seconds") return "s";
    if (measure == "instructions") return "instructions";
    if (measure == "change_percent") return "%";
    return "B/A";
}

// What a reader needs beside a figure: library, CPU, unit, how a comparison was judged.
std::string context_extra(const ReportContext& context, const std::string& unit,
                          const std::string& judged = "") {
    std::string extra;
    const auto add = [&](const std::string& key, const std::optional<std::string>& value) {
        // An absent or empty value adds no line, which is how a report without a judging method
        // ends up with no "judged" entry.
        if (!value || value->empty()) return;
        extra += (extra.empty() ? "" : "\n") + key + ": " + *value;
    };
    for (std::size_t side = 0; side < context.sides.size(); ++side) {
        // With two sides the keys read "A crypto" and "B crypto"; a single side gets no prefix.
        // The first sweep that has a context speaks for its side, and the break keeps later sweeps
        // from repeating the keys.
        const std::string prefix = context.sides.size() > 1 ? (side == 0 ? "A " : "B ") : "";
        for (const LabelledContext& sweep : context.sides[side].sweeps)
            if (sweep.context) {
                add(prefix + "crypto", sweep.context->crypto);
                add(prefix + "cpu", sweep.context->cpu);
                break;
            }
    }
    add("unit", unit);
    add("judged", judged);
    return extra;
}

// One entry per benchmark and measure of the BMF document, in its order.
std::string entries(const std::string& bmf, const std::string& extra) {
    Json out = Json::array();
    // The ordered JSON type keeps keys as they stand in the document, where the default type would
    // sort them. Parsing throws if the text is not valid JSON.
    const Json document = Json::parse(bmf);
    for (const auto& [benchmark, measures] : document.items())
        for (const auto& [measure, metric] : measures.items()) {
            // Benchmark "x" with measure "cycles" becomes "x cycles", which keeps the entries of
            // one benchmark apart.
            Json entry{{"name", benchmark + " " + measure},
                       {"unit", unit_of(measure)},
                       {"value", metric["value"]}};
            // Bounds of 90 and 110 read "90 .. 110"; without a lower bound the key is left out.
            // The document is const, so operator[] needs upper_value to exist whenever lower_value
            // does.
            if (metric.contains("lower_value"))
                entry["range"] = Json(metric["lower_value"]).dump() + " .. " +
                                 Json(metric["upper_value"]).dump();
            entry["extra"] = extra;
            out.push_back(std::move(entry));
        }
    // Invalid UTF-8 becomes U+FFFD instead of making the dump throw. The escaping has to come
    // after the dump, which leaves DEL and the C1 controls as they are.
    return escaped_json(out.dump(2, ' ', false, Json::error_handler_t::replace)) + '\n';
}

// Each method lets the BMF format render the same arguments, then reshapes that text with
// entries(), so a change in the BMF structure or its measure names also changes this output.
class GithubBenchmarkFormat : public ReportFormat {
  public:
    std::string sweep(const SweepReport& report, bool details,
                      const ReportContext& context) const override {
        return entries(bmf_format().sweep(report, details, context),
                       context_extra(context, unit_name(context.unit)));
    }
    std::string comparison(const SweepComparison& comparison, const std::string& label_a,
                           const std::string& label_b,
                           const ReportContext& context) const override {
        return entries(
            bmf_format().comparison(comparison, label_a, label_b, context),
            context_extra(context, unit_name(context.unit), judged_name(comparison.judged)));
    }
    std::string instruction_sweep(const InstructionSide& side,
                                  const InstructionSummary& summary) const override {
        // Instruction reports receive no ReportContext, so the extra text is put together from the
        // side itself, with "unknown" for a missing crypto value.
        return entries(bmf_format().instruction_sweep(side, summary),
                       "crypto: " + side.crypto.value_or("unknown") + "\nunit: instructions");
    }
    std::string instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                       const InstructionComparison& comparison) const override {
        return entries(bmf_format().instruction_comparison(a, b, comparison),
                       "A crypto: " + a.crypto.value_or("unknown") +
                           "\nB crypto: " + b.crypto.value_or("unknown") + "\nunit: instructions");
    }
};

}  // namespace

const ReportFormat& github_benchmark_format() {
    static const GithubBenchmarkFormat format;
    return format;
}

}  // namespace kexbench::report
