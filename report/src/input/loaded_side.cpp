/*
 * Turns folder names into loaded sides with everything the analysis needs from disk. Every
 * folder's sweeps are loaded first, then each side gets its contexts, file times and readings, and
 * last come the records a runner left beside pairs of folders. Within a side, index i of the
 * sweeps, contexts, result times and readings belongs to the same sweep. A pair without a matching
 * record is no error.
 */
#include "input/loaded_side.hpp"

#include <algorithm>
#include <system_error>

#include "input/result_dir.hpp"

namespace kexbench::report {
namespace {

LoadedSide load_side(SweepSet set) {
    LoadedSide side{std::move(set), {}, {}, {}};
    for (const Sweep& sweep : side.set.sweeps) {
        side.contexts.push_back(read_run_context(sweep.folder));
        // Added for each sweep, even one without results, so the indexes stay aligned; the times
        // inside follow the order of `sweep.results`.
        std::vector<FileTime>& times = side.result_times.emplace_back();
        for (const PartyResult& result : sweep.results)
            times.push_back(
                modification_time(sweep.folder / (std::to_string(result.parties) + ".txt")));
    }
    for (std::size_t i = 0; i < side.set.sweeps.size(); ++i)
        side.readings.push_back(record_sweep(side.set.sweeps[i], side.contexts[i]));
    return side;
}

// The folder holding both `a` and `b`, where a runner would have left its record.
std::optional<std::filesystem::path> shared_folder(const std::filesystem::path& a,
                                                   const std::filesystem::path& b) {
    // "runs/a" and "runs/b" share "runs"; "runs/a" and "old/b" share nothing, and neither does a
    // folder paired with itself.
    const std::filesystem::path folder_a = absolute_folder(a), folder_b = absolute_folder(b);
    if (folder_a.parent_path() != folder_b.parent_path() || folder_a == folder_b)
        return std::nullopt;
    return folder_a.parent_path();
}

// Whether the record names the folder as one of its sides (a and b without a `sides:` line).
bool is_side(const RunnerRecord& record, const std::filesystem::path& folder) {
    // The record lists bare names, so only the last part of the path is compared: "runs/a" is
    // looked up as "a".
    const std::string name = absolute_folder(folder).filename().string();
    return std::find(record.sides.begin(), record.sides.end(), name) != record.sides.end();
}

}  // namespace

// Both folders must be named by the record; one left in the same place by a run of other sides is
// ignored. The test for a missing record comes first because the others dereference it.
std::optional<PairRunner> read_pair_runner(const std::filesystem::path& a,
                                           const std::filesystem::path& b) {
    const auto folder = shared_folder(a, b);
    if (!folder) return std::nullopt;
    std::optional<RunnerRecord> record = read_runner_record(*folder);
    if (!record || !is_side(*record, a) || !is_side(*record, b)) return std::nullopt;
    return PairRunner{*folder, std::move(*record)};
}

LoadedSides load_sides(const std::vector<std::string>& folders) {
    std::vector<SweepSet> sets;
    // Done for all folders before any context or file time is read, so a folder that cannot be
    // loaded stops the work early, wherever it stands in the list.
    for (const std::string& folder : folders) sets.push_back(load_sweep_set(folder));
    LoadedSides loaded;
    for (SweepSet& set : sets) loaded.sides.push_back(load_side(std::move(set)));
    if (loaded.sides.size() == 2)
        loaded.runner = read_pair_runner(loaded.sides[0].set.folder, loaded.sides[1].set.folder);
    // Each unordered pair is tried once: three sides give (0,1), (0,2) and (1,2). Only pairs with
    // a record are kept, and their indexes refer to `loaded.sides`, whose order must not change
    // afterwards.
    if (loaded.sides.size() > 2)
        for (std::size_t a = 0; a < loaded.sides.size(); ++a)
            for (std::size_t b = a + 1; b < loaded.sides.size(); ++b)
                if (auto runner =
                        read_pair_runner(loaded.sides[a].set.folder, loaded.sides[b].set.folder))
                    loaded.pair_runners.push_back({a, b, std::move(*runner)});
    return loaded;
}

}  // namespace kexbench::report
