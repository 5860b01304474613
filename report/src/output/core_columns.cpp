#include "output/core_columns.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "common/number_format.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

const CoreCount* find_count(const std::vector<CoreCount>& counts, unsigned parties) {
    const auto found = std::find_if(counts.begin(), counts.end(),
                                    [&](const CoreCount& c) { return c.parties == parties; });
    return found == counts.end() ? nullptr : &*found;
}

// The count a table row stands for (its first cell), or nothing for the geomean row.
std::optional<unsigned> row_parties(const std::vector<std::string>& row) {
    if (row.empty() || row.front().empty() ||
        row.front().find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(row.front()));
}

std::size_t column_index(const Table& table, const std::string& header) {
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].header == header) return i;
    return table.columns.size();
}

std::string ghz(double hz) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", hz / 1e9);
    return buffer;
}

// Appends the mark to the readable table's last (mark) column, after any mark already there.
void mark_few(Table& table, std::size_t row, const char* mark = kFewQuietMark) {
    std::string& cell = table.rows[row].back();
    cell += (cell.empty() ? "" : ", ") + std::string(mark);
}

// As the sweep's preempted_runs finding warns, sweep by sweep.
bool mostly_preempted(const CoreCount& count) {
    return count.too_few_unpreempted || count.many_preempted;
}

void add_count_keys(Json& object, const CoreCount* count, const std::string& suffix) {
    object["quiet_runs" + suffix] = count ? Json(count->quiet_runs) : Json(nullptr);
    object["kept_runs" + suffix] = count ? Json(count->kept_runs) : Json(nullptr);
    object["core_hz" + suffix] = count ? Json(count->core_hz) : Json(nullptr);
    object["few_quiet_runs" + suffix] = count ? Json(count->few_quiet_runs) : Json(nullptr);
    object["preempted_runs" + suffix] =
        count && count->preempted_runs ? Json(*count->preempted_runs) : Json(nullptr);
}

}  // namespace

void add_core_columns(Table& table, const std::vector<CoreCount>& counts, CellStyle style) {
    if (counts.empty()) return;
    if (style == CellStyle::exact) {
        for (const char* header :
             {"quiet_runs", "core_hz", "few_quiet_runs", "preempted_runs", "kept_runs"})
            table.columns.push_back({header, Align::right});
        const std::size_t runs = column_index(table, "runs");
        for (auto& row : table.rows) {
            const auto parties = row_parties(row);
            const CoreCount* count = parties ? find_count(counts, *parties) : nullptr;
            if (count && runs < row.size()) row[runs] = std::to_string(count->runs);
            row.push_back(count ? std::to_string(count->quiet_runs) : "");
            row.push_back(count ? format_exact(count->core_hz) : "");
            row.push_back(count ? (count->few_quiet_runs ? "true" : "false") : "");
            row.push_back(count && count->preempted_runs ? std::to_string(*count->preempted_runs)
                                                         : "");
            row.push_back(count ? std::to_string(count->kept_runs) : "");
        }
        return;
    }
    // The runs column counts every run of the count; the quiet column those the figures use.
    const std::size_t runs = column_index(table, "runs");
    const auto at = static_cast<std::ptrdiff_t>(std::min(runs + 1, table.columns.size()));
    table.columns.insert(table.columns.begin() + at,
                         {{"quiet", Align::right}, {"core GHz", Align::right}});
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        auto& row = table.rows[r];
        const auto parties = row_parties(row);
        const CoreCount* count = parties ? find_count(counts, *parties) : nullptr;
        if (count && runs < row.size()) row[runs] = std::to_string(count->runs);
        row.insert(row.begin() + at, {count ? std::to_string(count->quiet_runs) : "-",
                                      count ? ghz(count->core_hz) : "-"});
        if (count && count->few_quiet_runs) mark_few(table, r);
        if (count && mostly_preempted(*count)) mark_few(table, r, kPreemptedMark);
    }
}

void add_core_comparison_columns(Table& table, const std::vector<CoreCount>& a,
                                 const std::vector<CoreCount>& b, CellStyle style) {
    if (a.empty() && b.empty()) return;
    if (style == CellStyle::exact) {
        for (const char* header :
             {"quiet_runs_a", "quiet_runs_b", "core_hz_a", "core_hz_b", "preempted_runs_a",
              "preempted_runs_b", "kept_runs_a", "kept_runs_b"})
            table.columns.push_back({header, Align::right});
        for (auto& row : table.rows) {
            const auto parties = row_parties(row);
            const CoreCount* count_a = parties ? find_count(a, *parties) : nullptr;
            const CoreCount* count_b = parties ? find_count(b, *parties) : nullptr;
            row.push_back(count_a ? std::to_string(count_a->quiet_runs) : "");
            row.push_back(count_b ? std::to_string(count_b->quiet_runs) : "");
            row.push_back(count_a ? format_exact(count_a->core_hz) : "");
            row.push_back(count_b ? format_exact(count_b->core_hz) : "");
            for (const CoreCount* count : {count_a, count_b})
                row.push_back(
                    count && count->preempted_runs ? std::to_string(*count->preempted_runs) : "");
            for (const CoreCount* count : {count_a, count_b})
                row.push_back(count ? std::to_string(count->kept_runs) : "");
        }
        return;
    }
    const std::vector<unsigned> few = few_quiet_counts(a, b);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto parties = row_parties(table.rows[r]);
        if (parties && std::find(few.begin(), few.end(), *parties) != few.end()) mark_few(table, r);
    }
}

void add_core_json(Json& json, const std::vector<CoreCount>& counts) {
    if (counts.empty() || !json.contains("counts")) return;
    for (Json& count : json["counts"]) {
        const CoreCount* core = find_count(counts, count["parties"].get<unsigned>());
        if (core) count["runs"] = core->runs;
        add_count_keys(count, core, "");
    }
}

void add_core_comparison_json(Json& json, const std::vector<CoreCount>& a,
                              const std::vector<CoreCount>& b) {
    if ((a.empty() && b.empty()) || !json.contains("comparison")) return;
    for (Json& row : json["comparison"]) {
        const auto parties = row["parties"].get<unsigned>();
        add_count_keys(row, find_count(a, parties), "_a");
        add_count_keys(row, find_count(b, parties), "_b");
    }
}

std::vector<unsigned> few_quiet_counts(const std::vector<CoreCount>& a,
                                       const std::vector<CoreCount>& b) {
    std::vector<unsigned> few;
    for (const auto* side : {&a, &b})
        for (const CoreCount& count : *side)
            if (count.few_quiet_runs &&
                std::find(few.begin(), few.end(), count.parties) == few.end())
                few.push_back(count.parties);
    std::sort(few.begin(), few.end());
    return few;
}

}  // namespace kexbench::report
