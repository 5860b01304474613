/*
 * Finds a count's core-cycle figures by its number of parties, formats them for table cells and
 * writes them into report JSON that already exists. Both JSON functions walk an array, read each
 * entry's "parties" and hand the lookup's result, null included, to one helper that writes the
 * keys. They must therefore run after the array and its "parties" are in place.
 */
#include "output/core_columns.hpp"

#include <algorithm>
#include <cstdio>

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

// A null `count` still writes all five keys, as null, so every entry handled keeps the same shape.
void add_count_keys(Json& object, const CoreCount* count, const std::string& suffix) {
    object["quiet_runs" + suffix] = count ? Json(count->quiet_runs) : Json(nullptr);
    object["kept_runs" + suffix] = count ? Json(count->kept_runs) : Json(nullptr);
    object["core_hz" + suffix] = count ? Json(count->core_hz) : Json(nullptr);
    object["few_quiet_runs" + suffix] = count ? Json(count->few_quiet_runs) : Json(nullptr);
    // Null here has two causes: no figures for the count, or figures whose own preempted_runs is
    // unset.
    object["preempted_runs" + suffix] =
        count && count->preempted_runs ? Json(*count->preempted_runs) : Json(nullptr);
}

}  // namespace

const CoreCount* find_core_count(std::span<const CoreCount> counts, unsigned parties) {
    const auto found = std::find_if(counts.begin(), counts.end(),
                                    [&](const CoreCount& c) { return c.parties == parties; });
    // The pointer leads into the caller's span, so it is valid only as long as that storage; with
    // duplicate parties the first match wins.
    return found == counts.end() ? nullptr : &*found;
}

std::string core_ghz(double hz) {
    char buffer[32];
    // Rounds, not truncates: 2999600000 Hz gives 2.9996 and prints as "3.000".
    std::snprintf(buffer, sizeof buffer, "%.3f", hz / 1e9);
    return buffer;
}

std::string with_mark(std::string cell, const char* mark) {
    cell += (cell.empty() ? "" : ", ") + std::string(mark);
    return cell;
}

bool mostly_preempted(const CoreCount& count) {
    return count.too_few_unpreempted || count.many_preempted;
}

void add_core_json(Json& json, std::span<const CoreCount> counts) {
    if (counts.empty() || !json.contains("counts")) return;
    for (Json& count : json["counts"]) {
        const CoreCount* core = find_core_count(counts, count["parties"].get<unsigned>());
        // Without core figures the entry keeps the "runs" it already had, while the keys below
        // become null.
        if (core) count["runs"] = core->runs;
        add_count_keys(count, core, "");
    }
}

void add_core_comparison_json(Json& json, std::span<const CoreCount> a,
                              std::span<const CoreCount> b) {
    // One side with figures is enough to add both sets of keys; the other side's are then null.
    if ((a.empty() && b.empty()) || !json.contains("comparison")) return;
    for (Json& row : json["comparison"]) {
        const auto parties = row["parties"].get<unsigned>();
        add_count_keys(row, find_core_count(a, parties), "_a");
        add_count_keys(row, find_core_count(b, parties), "_b");
    }
}

}  // namespace kexbench::report
