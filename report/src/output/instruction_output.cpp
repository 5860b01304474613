/*
 * Turns instruction counts, for one side or for two compared, into a table with optional text
 * around it or into a JSON string. The table functions fill a Table with formatted cells and hand
 * it to the caller's renderer; for a document they add lines on the folders, the fitted model and
 * the ratios. The JSON functions pass the figures on unrounded and add the warnings, which the
 * tables leave out. The helpers in the unnamed namespace keep the wording of percentages, sides
 * and models the same in both kinds of report.
 */
#include "output/instruction_output.hpp"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

#include "common/number_format.hpp"
#include "output/escaped_text.hpp"
#include "output/table.hpp"
#include "output/value_cells.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

// Written as "schema" into both JSON documents made here. json_report.cpp has its own constant of
// the same name for its documents, so changing one leaves the other as it is.
constexpr int kSchema = 3;

// Counts are whole numbers; a median of an even number of runs may end in .5.
std::string instructions_text(double instructions) { return format_exact(instructions); }

// Four decimals: the changes that matter here are hundredths of a percent, and a nonzero one must
// never print as 0.
std::string percent_text(double percent, bool signed_change) {
    // Only an exact zero prints as a bare 0, so a reader can tell "no difference at all" from
    // "very small".
    if (percent == 0) return "0";
    char text[32];
    std::snprintf(text, sizeof text, signed_change ? "%+.4f%%" : "%.4f%%", percent);
    // Rounding to four decimals can leave no nonzero digit: 0.00003 becomes "+0.0000%". Such a
    // value is shown as a bound instead, here "+<0.0001%", or "-<0.0001%" for a negative one.
    // 0.00007 rounds to "+0.0001%", which has a 1 in it and is returned as formatted.
    if (std::string_view(text).find_first_of("123456789") == std::string_view::npos)
        return percent > 0 ? (signed_change ? "+<0.0001%" : "<0.0001%") : "-<0.0001%";
    return text;
}

// A spread has no direction, so it gets no plus sign: 0.0123 gives "0.0123%".
std::string spread_text(double spread_percent) { return percent_text(spread_percent, false); }

Json counting_json(const InstructionSide& side) {
    // ordered_json keeps the keys in the order written here. A side without crypto gets null
    // rather than losing the key.
    return {{"folder", side.folder},
            {"tool", side.counting.tool},
            {"valgrind", side.counting.valgrind},
            {"runs", side.counting.runs},
            {"event", side.counting.event},
            {"crypto", side.crypto ? Json(*side.crypto) : Json(nullptr)}};
}

Json warnings_json(const std::vector<InstructionWarning>& warnings) {
    // An explicit array, so that having no warnings gives [] and not the null of a default Json.
    Json out = Json::array();
    for (const InstructionWarning& warning : warnings)
        out.push_back({{"kind", warning.kind},
                       {"severity", "warning"},
                       {"message", warning.message},
                       {"files", warning.files}});
    return out;
}

Json model_json(const std::optional<CostModel>& model) {
    if (!model) return nullptr;
    // The coefficients go out as they were fitted, while model_line() rounds them to whole
    // instructions.
    return {{"key_generation_per_party", model->key_generation_per_party},
            {"derivation", model->derivation},
            {"r2", or_null(model->r2)},
            {"max_residual_percent", or_null(model->max_residual_percent)}};
}

// `name` is joined directly to the folder, so callers bring their own space: "A " with folder x
// starts the line with "A x: ".
std::string side_line(const char* name, const InstructionSide& side) {
    std::string line = std::string(name) + escaped(side.folder) + ": " + side.counting.tool +
                       " (Valgrind " + escaped(side.counting.valgrind) + "), " +
                       std::to_string(side.counting.runs) + " runs per count";
    if (side.crypto) line += ", " + escaped(*side.crypto);
    return line + "\n";
}

// With a = 1000 and b = 200, the printed formula gives 1000*3 + 200*3*2 = 4200 instructions for
// three parties. llround takes halves away from zero, so an a of 1000.5 prints as 1001.
std::string model_line(const std::optional<CostModel>& model) {
    if (!model) return "cost model: too few party counts to fit\n";
    // Whole instructions: the counts are exact, and a change of a few hundred in b matters.
    return "cost model: instructions(N) = a*N + b*N*(N-1), a = " +
           std::to_string(std::llround(model->key_generation_per_party)) +
           " (key generation per party), b = " + std::to_string(std::llround(model->derivation)) +
           " (one derivation)\n";
}

}  // namespace

std::string render_instruction_summary(const InstructionSide& side,
                                       const InstructionSummary& summary,
                                       std::string (*render)(const Table&), bool document) {
    Table table{
        {{"parties"}, {"instructions/run"}, {"per derivation"}, {"min"}, {"max"}, {"spread"}}, {}};
    // Cells match the header by position only, so a new column needs its heading and its cell at
    // the same place in both lists.
    for (const InstructionCount& count : summary.counts)
        table.rows.push_back({std::to_string(count.parties), instructions_text(count.instructions),
                              format_cycles(count.per_derivation), std::to_string(count.min),
                              std::to_string(count.max), spread_text(count.spread_percent)});
    if (!document) return render(table);
    std::string text = side_line("instructions of ", side) + "\n";
    text += render(table) + "\n" + model_line(summary.model);
    return text;
}

std::string render_instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                          const InstructionComparison& comparison,
                                          std::string (*render)(const Table&), bool document) {
    Table table{{{"parties"},
                 {"A instructions/run"},
                 {"B instructions/run"},
                 {"change"},
                 {"changed"},
                 {"spread A"},
                 {"spread B"}},
                {}};
    // The sign of the change gives the direction from A to B. The "changed" cell repeats the
    // analysis's own flag and is not derived from the printed percentage.
    for (const InstructionRow& row : comparison.rows)
        table.rows.push_back({std::to_string(row.parties), instructions_text(row.instructions_a),
                              instructions_text(row.instructions_b),
                              percent_text(row.change_percent, true), row.significant ? "yes" : "~",
                              spread_text(row.spread_percent_a),
                              spread_text(row.spread_percent_b)});
    if (!document) return render(table);
    std::string text = "B against A in instructions (exact: every change is a real change)\n";
    text += side_line("A ", a) + side_line("B ", b) + "\n" + render(table) + "\n";
    // A ratio becomes a change by taking one away: 1.0005 prints as "+0.0500%". Without the
    // significant flag fixed words replace the number, so a rounding remainder in the ratio cannot
    // pass for a change.
    if (comparison.geomean_ratio)
        text += "geomean change: " +
                (comparison.geomean_significant
                     ? percent_text((*comparison.geomean_ratio - 1) * 100, true)
                     : std::string("0 (every count equal)")) +
                "\n";
    // The model's ratios as changes, in the rows' form (JSON keeps the ratios exact).
    const auto change = [](double ratio) { return percent_text((ratio - 1) * 100, true); };
    // The two model ratios have no flag of their own, so each is printed whenever it is present; a
    // ratio of exactly 1 prints as 0.
    if (comparison.derivation_ratio)
        text += "change in one derivation (b): " + change(*comparison.derivation_ratio) + "\n";
    if (comparison.key_generation_ratio)
        text +=
            "change in key generation per party (a): " + change(*comparison.key_generation_ratio) +
            "\n";
    // A row needs counts from both sides, so party counts found on one side only are named below
    // the table. An empty list adds no line.
    if (!comparison.only_in_a.empty())
        text += "only in A: " + format_count_list(comparison.only_in_a) + "\n";
    if (!comparison.only_in_b.empty())
        text += "only in B: " + format_count_list(comparison.only_in_b) + "\n";
    return text;
}

std::string instruction_summary_json(const InstructionSide& side,
                                     const InstructionSummary& summary) {
    Json counts = Json::array();
    // Besides the table's columns, each entry carries `runs` and `runs_off_median`. The spread
    // keeps the digits that percent_text() would round away.
    for (const InstructionCount& count : summary.counts)
        counts.push_back({{"parties", count.parties},
                          {"runs", count.runs},
                          {"instructions", count.instructions},
                          {"min", count.min},
                          {"max", count.max},
                          {"spread_percent", count.spread_percent},
                          {"runs_off_median", count.runs_off_median},
                          {"per_derivation", count.per_derivation}});
    const Json json{{"schema", kSchema},
                    {"unit", "instructions"},
                    {"counting", counting_json(side)},
                    {"counts", std::move(counts)},
                    {"model", model_json(summary.model)},
                    {"warnings", warnings_json(instruction_warnings(side))}};
    return json.dump(2) + "\n";
}

std::string instruction_comparison_json(const InstructionSide& a, const InstructionSide& b,
                                        const InstructionComparison& comparison) {
    Json rows = Json::array();
    for (const InstructionRow& row : comparison.rows)
        rows.push_back({{"parties", row.parties},
                        {"instructions_a", row.instructions_a},
                        {"instructions_b", row.instructions_b},
                        {"spread_percent_a", row.spread_percent_a},
                        {"spread_percent_b", row.spread_percent_b},
                        {"change_percent", row.change_percent},
                        {"significant", row.significant}});
    // The geomean ratio goes out even when geomean_significant is false, where the text report
    // prints its fixed zero wording. A script therefore has to read the flag together with the
    // ratio.
    const Json json{{"schema", kSchema},
                    {"unit", "instructions"},
                    {"counting_a", counting_json(a)},
                    {"counting_b", counting_json(b)},
                    {"comparison", std::move(rows)},
                    {"only_in_a", comparison.only_in_a},
                    {"only_in_b", comparison.only_in_b},
                    {"geomean_ratio", or_null(comparison.geomean_ratio)},
                    {"geomean_significant", comparison.geomean_significant},
                    {"derivation_ratio", or_null(comparison.derivation_ratio)},
                    {"key_generation_ratio", or_null(comparison.key_generation_ratio)},
                    {"model_a", model_json(comparison.a.model)},
                    {"model_b", model_json(comparison.b.model)},
                    {"warnings", warnings_json(instruction_warnings(a, b))}};
    return json.dump(2) + "\n";
}

}  // namespace kexbench::report
