#include "output/ranking_output.hpp"

#include <cstdio>

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/escaped_text.hpp"
#include "output/interval_words.hpp"
#include "output/report_context.hpp"
#include "output/value_cells.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

std::string cycles_interval(const std::optional<Interval>& interval) {
    return interval ? format_cycles(interval->low) + " .. " + format_cycles(interval->high) : "";
}

std::string seconds_interval(const std::optional<Interval>& interval) {
    return interval ? format_seconds(interval->low) + " .. " + format_seconds(interval->high) : "";
}

std::string ratio_interval_text(const RankedBuild& build) {
    if (!build.ratio_to_cheapest || !build.judged) return "";
    if (const auto words = interval_words(build.ratio_to_cheapest_ci, build.ratio_no_interval))
        return *words;
    return format_ratio(build.ratio_to_cheapest_ci->low) + " .. " +
           format_ratio(build.ratio_to_cheapest_ci->high);
}

// How the build's ratio was judged: as a comparison of the two sides, or exactly (instruction
// counts); nothing for the cheapest.
std::string judged_text(const Ranking& ranking, std::size_t rank) {
    const RankedBuild& build = ranking.builds[rank];
    if (build.judged) return judged_name(*build.judged);
    return ranking.exact && rank > 0 && build.ratio_to_cheapest ? "exact" : "";
}

std::string count_range_text(const CountRange& range) {
    return std::to_string(range.first) + ".." + std::to_string(range.last);
}

}  // namespace

Table ranking_table(const Ranking& ranking, CellStyle style) {
    Table table;
    if (style == CellStyle::exact) {
        for (const char* key :
             {"rank", "label", "crypto", "crypto_code", "derivation", "derivation_low",
              "derivation_high", "key_generation_per_party", "key_generation_per_party_low",
              "key_generation_per_party_high", "ratio_to_cheapest", "ratio_to_cheapest_low",
              "ratio_to_cheapest_high", "judged", "tied_with_above", "trustworthy", "clock_hz"})
            table.columns.push_back({key, Align::left});
        for (std::size_t r = 0; r < ranking.builds.size(); ++r) {
            const RankedBuild& b = ranking.builds[r];
            table.rows.push_back(
                {std::to_string(r + 1), b.label, b.crypto.value_or(""), b.crypto_code.value_or(""),
                 exact_or_empty(b.derivation), exact_low(b.derivation_ci),
                 exact_high(b.derivation_ci), exact_or_empty(b.key_generation_per_party),
                 exact_low(b.key_generation_per_party_ci),
                 exact_high(b.key_generation_per_party_ci), exact_or_empty(b.ratio_to_cheapest),
                 exact_low(b.ratio_to_cheapest_ci), exact_high(b.ratio_to_cheapest_ci),
                 judged_text(ranking, r), b.tied_with_above ? "yes" : "no",
                 b.trustworthy ? "yes" : "no", exact_or_empty(b.clock_hz)});
        }
        return table;
    }
    const std::string ci = confidence_label();
    table.columns = {{"rank"},
                     {"build", Align::left},
                     {"b"},
                     {ci + " interval"},
                     {"x cheapest"},
                     {ci + " interval"},
                     {"judged", Align::left},
                     {"="},
                     {"a"}};
    for (std::size_t r = 0; r < ranking.builds.size(); ++r) {
        const RankedBuild& b = ranking.builds[r];
        table.rows.push_back(
            {std::to_string(r + 1), b.label,
             b.derivation ? format_cycles(*b.derivation) + (b.trustworthy ? "" : " (!)") : "no fit",
             cycles_interval(b.derivation_ci),
             b.ratio_to_cheapest ? format_ratio(*b.ratio_to_cheapest) : "", ratio_interval_text(b),
             judged_text(ranking, r), b.tied_with_above ? "=" : "",
             b.key_generation_per_party ? format_cycles(*b.key_generation_per_party) : ""});
    }
    return table;
}

Table prediction_table(const Ranking& ranking, CellStyle style) {
    Table table;
    const bool exact = style == CellStyle::exact;
    const std::string ci = confidence_label();
    if (exact)
        for (const char* key : {"label", "parties", "cycles", "cycles_low", "cycles_high",
                                "seconds", "seconds_low", "seconds_high"})
            table.columns.push_back({key, Align::left});
    else
        table.columns = {{"build", Align::left}, {"N"},       {"cycles"},
                         {ci + " interval"},     {"seconds"}, {ci + " interval"}};
    for (const RankedBuild& b : ranking.builds)
        for (const PredictedSetup& p : b.predicted) {
            if (exact) {
                table.rows.push_back({b.label, std::to_string(p.parties), format_exact(p.cycles),
                                      exact_low(p.cycles_ci), exact_high(p.cycles_ci),
                                      exact_or_empty(p.seconds), exact_low(p.seconds_ci),
                                      exact_high(p.seconds_ci)});
            } else {
                table.rows.push_back({b.label, std::to_string(p.parties), format_cycles(p.cycles),
                                      cycles_interval(p.cycles_ci),
                                      p.seconds ? format_seconds(*p.seconds) : "-",
                                      seconds_interval(p.seconds_ci)});
            }
        }
    return table;
}

std::vector<std::string> ranking_names(const ReportResult& result) {
    std::vector<std::string> names(result.sides.size());
    for (const RankedBuild& build : result.ranking->builds) names[build.side] = build.label;
    return names;
}

std::string markup_ranking(const ReportResult& result, const Style& style) {
    const Ranking& ranking = *result.ranking;
    const std::string unit = ranking.exact                              ? " instructions"
                             : result.context.unit == Unit::core_cycles ? " core cycles"
                                                                        : " cycles";
    const auto paragraph = [&](const std::string& text) { return style.text(text) + '\n'; };
    std::string out;
    // The answer first: the cheapest and how far the next stands from it.
    if (!ranking.builds.empty() && ranking.builds.front().derivation) {
        const RankedBuild& first = ranking.builds.front();
        std::string answer = "Cheapest one derivation (b): " + first.label + ", " +
                             format_cycles(*first.derivation) + unit;
        if (ranking.builds.size() > 1 && ranking.builds[1].ratio_to_cheapest) {
            const RankedBuild& next = ranking.builds[1];
            answer += "; next " + next.label + " x" + format_ratio(*next.ratio_to_cheapest) +
                      (next.tied_with_above ? ", not told apart from it" : "");
        }
        out += style.markdown ? "**" + escape_markdown(answer + ".") + "**\n\n"
                              : wrapped(answer + ".") + "\n\n";
    }
    // Each build's folder and code, which the table has no room for.
    for (const RankedBuild& build : ranking.builds) {
        const std::size_t sweeps = result.sides[build.side].report.sweeps;
        const std::string line = build.label + ": " + result.sides[build.side].folder + " (" +
                                 std::to_string(sweeps) + (sweeps == 1 ? " sweep" : " sweeps") +
                                 "), crypto " + build.crypto.value_or("unknown") + ", code " +
                                 build.crypto_code.value_or("unknown");
        out += style.bullet() + (style.markdown ? escape_markdown(line) : wrapped(line)) + '\n';
    }
    out += '\n' + report_preamble(result.context, style.markdown, ranking_names(result));
    out += style.table(ranking_table(ranking, CellStyle::readable));
    std::string notes =
        "Builds by one derivation (b), cheapest first; x cheapest: b over the cheapest's, judged "
        "as a comparison of the two (pairs: by the lockstep pairs of runs; quiet_state: each at "
        "its own reference level; sweeps: as sets of sweeps). =: not told apart from the build "
        "above (the interval of their b ratio holds 1). (!): a model the report does not trust.";
    if (ranking.exact)
        notes =
            "Builds by one derivation (b), cheapest first; x cheapest: b over the cheapest's. "
            "Instruction counts are exact: no intervals, and = marks a b equal to the one above.";
    if (ranking.fit_counts)
        notes += " Models fitted on N = " + count_range_text(*ranking.fit_counts) + " alone.";
    out += '\n' + paragraph(notes);
    if (!ranking.at.empty()) {
        const std::string heading =
            ranking.exact ? "Whole key setup predicted, a*N + b*N*(N-1), in instructions"
            : result.context.unit == Unit::core_cycles
                ? "Whole key setup predicted, a*N + b*N*(N-1); seconds at the build's median core "
                  "clock"
                : "Whole key setup predicted, a*N + b*N*(N-1); seconds at the counter's frequency";
        out += style.markdown ? "\n**" + escape_markdown(heading) + "**\n\n"
                              : '\n' + wrapped(heading) + "\n\n";
        out += style.table(prediction_table(ranking, CellStyle::readable));
    }
    return escaped_lines(out);
}

Json ranking_json(const Ranking& ranking) {
    Json entries = Json::array();
    for (std::size_t r = 0; r < ranking.builds.size(); ++r) {
        const RankedBuild& b = ranking.builds[r];
        const std::string judged = judged_text(ranking, r);
        Json entry = {
            {"label", b.label},
            {"crypto", or_null(b.crypto)},
            {"crypto_code", or_null(b.crypto_code)},
            {"derivation", or_null(b.derivation)},
            {"derivation_ci", interval_or_null(b.derivation_ci)},
            {"key_generation_per_party", or_null(b.key_generation_per_party)},
            {"key_generation_per_party_ci", interval_or_null(b.key_generation_per_party_ci)},
            {"trustworthy", b.trustworthy},
            {"ratio_to_cheapest", or_null(b.ratio_to_cheapest)},
            {"ratio_to_cheapest_ci", interval_or_null(b.ratio_to_cheapest_ci)},
            {"judged", judged.empty() ? Json(nullptr) : Json(judged)},
            {"ratio_to_above", or_null(b.ratio_to_above)},
            {"ratio_to_above_ci", interval_or_null(b.ratio_to_above_ci)},
            {"tied_with_above", b.tied_with_above},
            {"clock_hz", or_null(b.clock_hz)}};
        if (!ranking.at.empty()) {
            Json predicted = Json::array();
            for (const PredictedSetup& p : b.predicted)
                predicted.push_back({{"parties", p.parties},
                                     {"cycles", p.cycles},
                                     {"cycles_ci", interval_or_null(p.cycles_ci)},
                                     {"seconds", or_null(p.seconds)},
                                     {"seconds_ci", interval_or_null(p.seconds_ci)}});
            entry["predicted"] = std::move(predicted);
        }
        entries.push_back(std::move(entry));
    }
    Json fit = nullptr;
    if (ranking.fit_counts)
        fit = Json::array({ranking.fit_counts->first, ranking.fit_counts->last});
    Json out = {
        {"ranking", std::move(entries)}, {"at", ranking.at}, {"fit_counts", std::move(fit)}};
    if (ranking.exact) out["unit"] = "instructions";
    return out;
}

}  // namespace kexbench::report
