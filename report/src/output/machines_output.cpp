/*
 * Turns one MachineTable into readable tables, an exact long table, a text or markdown document,
 * and JSON. The readable tables share by_machine(), which walks builds as rows and hands each
 * present cell to a formatting function; the document puts those two tables under a summary of
 * each machine. The figures arrive already fitted, ranked and judged, and the code here just
 * selects and formats them. A build's cells are indexed by machine position, so cells[m] has to
 * belong to machines[m] throughout, and an empty cell means that the build has nothing from that
 * machine.
 */
#include "output/machines_output.hpp"

#include <algorithm>
#include <cstdio>

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/escaped_text.hpp"
#include "output/value_cells.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

// Keeps three states apart: an unset value gives an empty string, so unknown is not mistaken for
// "no".
std::string yes_no(const std::optional<bool>& value) {
    return value ? (*value ? "yes" : "no") : "";
}

// "120.4k (120.1k .. 121.3k)", the ranked report's figures; "(!)" for a model not trusted.
std::string b_cell(const MachineCell& cell) {
    // "no fit" marks a build that ran there without yielding a b, while by_machine() leaves the
    // cell blank when the build did not run at all.
    if (!cell.derivation) return "no fit";
    std::string text = format_cycles(*cell.derivation);
    // The interval is optional apart from b itself, so a fitted b without one prints as the bare
    // figure.
    if (cell.derivation_ci)
        text += " (" + format_cycles(cell.derivation_ci->low) + " .. " +
                format_cycles(cell.derivation_ci->high) + ")";
    return text + (cell.trustworthy ? "" : " (!)");
}

// "x1.3001 =, 40.13 µs": b over the machine's cheapest (= not told apart from the build above
// there) and one derivation's time at the machine's core clock.
std::string ratio_cell(const MachineCell& cell) {
    // Blank because the b table, which has the same rows and columns, already says "no fit" for
    // this cell.
    if (!cell.derivation) return "";
    // Built by appends: GCC 12 warns falsely on "x" + a string.
    std::string text;
    if (cell.ratio_to_cheapest) text.append("x").append(format_ratio(*cell.ratio_to_cheapest));
    if (cell.tied_with_above) text.append(" =");
    // The comma is added after earlier text alone, so a cell with a time but no ratio or tie mark
    // starts with the time, and one without a time ends without a comma.
    if (cell.seconds_per_derivation)
        text.append(text.empty() ? "" : ", ").append(format_seconds(*cell.seconds_per_derivation));
    return text;
}

// The exact table's form of the judgement, empty when there is none; machines_json() writes null
// for the same case.
std::string judged_text(const MachineCell& cell) {
    return cell.judged ? judged_name(*cell.judged) : "";
}

// A row per build and a column per machine, each cell drawn by `cell_text`; a machine that did
// not run the build leaves its cell empty.
Table by_machine(const MachineTable& table, std::string (*cell_text)(const MachineCell&)) {
    Table out;
    out.columns.push_back({"build", Align::left});
    for (std::size_t m = 0; m < table.machines.size(); ++m)
        out.columns.push_back({machine_column(table, m)});
    for (const MachineBuild& build : table.builds) {
        std::vector<std::string> row{build.label};
        // Adds one entry per cell without looking at the machine count, so a row lines up with the
        // header only if the build holds a cell, empty or not, for each machine.
        for (const auto& cell : build.cells) row.push_back(cell ? cell_text(*cell) : "");
        out.rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace

// The fallback counts from 1, so index 0 becomes "machine 1". The tables and the document's lists
// both take the name from here, which lets a reader match a column to the list entry that spells
// out the machine.
std::string machine_column(const MachineTable& table, std::size_t machine) {
    if (table.machines[machine].given_name) return table.machines[machine].name;
    return "machine " + std::to_string(machine + 1);
}

Table machines_table(const MachineTable& table) { return by_machine(table, b_cell); }

Table machines_ratio_table(const MachineTable& table) { return by_machine(table, ratio_cell); }

Table machines_exact_table(const MachineTable& table) {
    Table out;
    // Rows are filled by position, not by key: the first seven keys match the values that start
    // each row, and the other fifteen match the list of cell figures below. A key added, moved or
    // dropped here needs the same change at the same place there.
    for (const char* key : {"label",
                            "crypto",
                            "crypto_code",
                            "machine",
                            "cpu",
                            "cpu_features",
                            "virtual_machine",
                            "rank",
                            "derivation",
                            "derivation_low",
                            "derivation_high",
                            "trustworthy",
                            "ratio_to_cheapest",
                            "ratio_to_cheapest_low",
                            "ratio_to_cheapest_high",
                            "judged",
                            "tied_with_above",
                            "clock_hz",
                            "seconds_per_derivation",
                            "seconds_per_derivation_low",
                            "seconds_per_derivation_high",
                            "sweeps"})
        out.columns.push_back({key, Align::left});
    // Every pair gets a row, grouped by build: 3 builds and 2 machines give 6 rows, including
    // pairs that did not run.
    for (const MachineBuild& build : table.builds)
        for (std::size_t m = 0; m < table.machines.size(); ++m) {
            const Machine& machine = table.machines[m];
            std::vector<std::string> row{build.label,
                                         build.crypto.value_or(""),
                                         build.crypto_code.value_or(""),
                                         machine.name,
                                         machine.cpu.value_or(""),
                                         machine.cpu_features.value_or(""),
                                         yes_no(machine.virtual_machine)};
            if (const auto& cell = build.cells[m]) {
                // The loop takes each value by copy because the elements of an initializer list
                // are const; the copy can then be moved into the row.
                for (std::string value :
                     {std::to_string(cell->rank), exact_or_empty(cell->derivation),
                      exact_low(cell->derivation_ci), exact_high(cell->derivation_ci),
                      std::string(cell->trustworthy ? "yes" : "no"),
                      exact_or_empty(cell->ratio_to_cheapest),
                      exact_low(cell->ratio_to_cheapest_ci), exact_high(cell->ratio_to_cheapest_ci),
                      judged_text(*cell), std::string(cell->tied_with_above ? "yes" : "no"),
                      exact_or_empty(cell->clock_hz), exact_or_empty(cell->seconds_per_derivation),
                      exact_low(cell->seconds_per_derivation_ci),
                      exact_high(cell->seconds_per_derivation_ci), std::to_string(cell->sweeps)})
                    row.push_back(std::move(value));
            } else {
                // Pads the seven identifying values to all 22 columns with empty strings, so a
                // pair that did not run still has a full row.
                row.resize(out.columns.size());
            }
            out.rows.push_back(std::move(row));
        }
    return out;
}

// Needs result.machines to be set, since it is dereferenced without a check.
std::string markup_machines(const ReportResult& result, const Style& style) {
    const MachineTable& table = *result.machines;
    const auto paragraph = [&](const std::string& text) { return style.text(text) + '\n'; };
    const auto heading = [&](const std::string& text) {
        return style.markdown ? "**" + escape_markdown(text) + "**\n\n" : wrapped(text) + "\n\n";
    };
    std::string out;
    // The answer first: each machine's cheapest build.
    out +=
        heading("Cheapest one derivation (b) on each machine, judged within that machine alone:");
    for (std::size_t m = 0; m < table.machines.size(); ++m) {
        // Rank 1 alone is not enough, because b is dereferenced further down: a rank 1 cell
        // without a fit leaves this null, and the line then says that no build has a fitted b.
        const MachineBuild* cheapest = nullptr;
        for (const MachineBuild& build : table.builds)
            if (build.cells[m] && build.cells[m]->rank == 1 && build.cells[m]->derivation)
                cheapest = &build;
        // A machine without a given name shows both the column header and its own name, as in
        // "machine 2, name: ", which is what explains the short header used in the tables.
        std::string line = machine_column(table, m) +
                           (table.machines[m].given_name ? "" : ", " + table.machines[m].name) +
                           ": ";
        if (!cheapest) {
            line += "no build has a fitted b";
        } else {
            const MachineCell& cell = *cheapest->cells[m];
            line += cheapest->label + ", " + format_cycles(*cell.derivation) + " core cycles";
            if (cell.seconds_per_derivation)
                line += ", " + format_seconds(*cell.seconds_per_derivation);
        }
        out += style.bullet() + (style.markdown ? escape_markdown(line) : wrapped(line)) + '\n';
    }
    out += '\n';
    // Each machine and what ran there, which the table has no room for.
    for (std::size_t m = 0; m < table.machines.size(); ++m) {
        const Machine& machine = table.machines[m];
        std::string line =
            machine_column(table, m) + ": cpu " + machine.cpu.value_or("unknown") + ", features " +
            machine.cpu_features.value_or("unknown") + ", virtual machine " +
            (machine.virtual_machine ? (*machine.virtual_machine ? "yes" : "no") : "unknown");
        out += style.bullet() + (style.markdown ? escape_markdown(line) : wrapped(line)) + '\n';
        for (const MachineBuild& build : table.builds) {
            const auto& cell = build.cells[m];
            if (!cell) continue;
            std::string folders;
            for (const std::string& folder : cell->folders)
                folders += (folders.empty() ? "" : ", ") + folder;
            std::string item = build.label + ": " + folders + " (" + std::to_string(cell->sweeps) +
                               (cell->sweeps == 1 ? " sweep" : " sweeps") + "), crypto " +
                               build.crypto.value_or("unknown") + ", code " +
                               build.crypto_code.value_or("unknown");
            if (cell->clock_hz) item += ", core clock " + format_ghz(*cell->clock_hz);
            // Text wraps at two columns less to make room for the indent put before the first
            // line. Continuation lines already come from wrapped() with two spaces, so the whole
            // item lines up at column two. In markdown the same two spaces nest the item under its
            // machine's bullet.
            out += (style.markdown ? "  - " + escape_markdown(item)
                                   : "  " + wrapped(item, kTextWidth - 2)) +
                   '\n';
        }
    }
    out += '\n' +
           paragraph(result.context.through_reference
                         ? "unit: core cycles, each run through the reference exchange "
                           "read with it, on every machine"
                         : "unit: core cycles (per run: its counter ticks x the core clock "
                           "read just before it / tsc_hz)") +
           '\n';
    out += heading("One derivation (b) in core cycles, with its " + confidence_label() +
                   " interval, per build and machine");
    out += style.table(machines_table(table));
    out += '\n';
    out += heading(
        "Within each machine: b over that machine's cheapest, and one derivation's time at the "
        "build's core clock there");
    out += style.table(machines_ratio_table(table));
    out += '\n' +
           paragraph(
               "Core cycles are compared across machines as published tables compare them; "
               "nothing across machines is paired or judged. Within a machine, x is b over that "
               "machine's cheapest, judged as that machine's own ranking judges it; = marks a "
               "build not told apart from the one above it there. (!): a model the report does "
               "not trust. An empty cell: the build has no folder from that machine. Each "
               "machine's figures are those of its own ranked report (kexbench-report --rank on "
               "its folders alone).");
    // One pass over the finished document, so labels, folders and machine names inserted anywhere
    // above go through it too.
    return escaped_lines(out);
}

// Nests builds inside machines, the reverse of the tables, and gives each machine just the builds
// that ran there.
Json machines_json(const MachineTable& table) {
    Json machines = Json::array();
    for (std::size_t m = 0; m < table.machines.size(); ++m) {
        const Machine& machine = table.machines[m];
        // Cheapest first, as the machine's own ranking lists them.
        std::vector<std::pair<std::size_t, const MachineBuild*>> ranked;
        // Holds pointers into table.builds, which stay valid because the table is not changed
        // here; the rank is copied beside each one to serve as the sort key.
        for (const MachineBuild& build : table.builds)
            if (build.cells[m]) ranked.emplace_back(build.cells[m]->rank, &build);
        std::sort(ranked.begin(), ranked.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        // Created as an array so that a machine without builds writes [] and not null.
        Json builds = Json::array();
        for (const auto& [rank, build] : ranked) {
            const MachineCell& cell = *build->cells[m];
            // The library reads a braced list of pairs that each start with a string as an object,
            // and ordered_json keeps the keys in the order written here. Missing figures become
            // null, where the exact table has empty text.
            builds.push_back(
                {{"label", build->label},
                 {"crypto", or_null(build->crypto)},
                 {"crypto_code", or_null(build->crypto_code)},
                 {"folders", cell.folders},
                 {"sweeps", cell.sweeps},
                 {"rank", cell.rank},
                 {"derivation", or_null(cell.derivation)},
                 {"derivation_ci", interval_or_null(cell.derivation_ci)},
                 {"trustworthy", cell.trustworthy},
                 {"ratio_to_cheapest", or_null(cell.ratio_to_cheapest)},
                 {"ratio_to_cheapest_ci", interval_or_null(cell.ratio_to_cheapest_ci)},
                 {"judged", cell.judged ? Json(judged_name(*cell.judged)) : Json(nullptr)},
                 {"tied_with_above", cell.tied_with_above},
                 {"clock_hz", or_null(cell.clock_hz)},
                 {"seconds_per_derivation", or_null(cell.seconds_per_derivation)},
                 {"seconds_per_derivation_ci", interval_or_null(cell.seconds_per_derivation_ci)}});
        }
        machines.push_back({{"machine", machine.name},
                            {"cpu", or_null(machine.cpu)},
                            {"cpu_features", or_null(machine.cpu_features)},
                            {"virtual_machine", or_null(machine.virtual_machine)},
                            {"builds", std::move(builds)}});
    }
    // Labels of all builds in the table's own order, which the lists above lose because they are
    // sorted by rank and leave out builds that did not run.
    Json labels = Json::array();
    for (const MachineBuild& build : table.builds) labels.push_back(build.label);
    return {{"machines", std::move(machines)}, {"builds", std::move(labels)}};
}

}  // namespace kexbench::report
