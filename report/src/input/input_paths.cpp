/*
 * Decides whether a chart path collides with the results being read, and says why. It gathers the
 * folders of the loaded sides, then applies two tests. The name test refuses a reserved name in
 * such a folder even when no file is there yet. The identity test uses
 * std::filesystem::equivalent, which recognises one file behind links and different spellings. The
 * first clash found supplies the message; nothing is returned when the path is free.
 */
#include "input/input_paths.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <vector>

#include "input/result_dir.hpp"
#include "input/run_context.hpp"
#include "input/runner_record.hpp"

namespace kexbench::report {
namespace {

// The files a sweep folder holds besides its results, as kexbench and scripts/compare.sh name
// them; compare.sh keeps runner.txt beside the sets it writes.
constexpr std::array<std::string_view, 4> kSweepFolderFiles{kContextFileName, "summary.txt",
                                                            "stderr.txt", kRunnerFileName};

// "<N>.txt" or its core-clock readings, "<N>.readings.txt".
bool result_or_readings_name(const std::string& name) {
    // "8.readings.txt" is rewritten to "8.txt" and given to the same parser, so both kinds of name
    // follow one rule for N. The strict size comparison leaves a bare ".readings.txt", which has
    // no N, to the plain check.
    constexpr std::string_view readings = ".readings.txt";
    if (name.size() > readings.size() && name.ends_with(readings))
        return party_count_from_file_name(name.substr(0, name.size() - readings.size()) + ".txt")
            .has_value();
    return party_count_from_file_name(name).has_value();
}

}  // namespace

std::optional<std::string> path_is_an_input(const std::filesystem::path& chart,
                                            const LoadedSides& loaded) {
    // A bare "chart.svg" has an empty parent path, which names no folder that could be compared;
    // "." stands for the current one.
    const std::filesystem::path chart_folder =
        chart.parent_path().empty() ? std::filesystem::path(".") : chart.parent_path();
    const std::string name = chart.filename().string();
    const bool reserved_name = result_or_readings_name(name) ||
                               std::find(kSweepFolderFiles.begin(), kSweepFolderFiles.end(),
                                         name) != kSweepFolderFiles.end();
    std::vector<std::filesystem::path> folders;
    for (const LoadedSide& loaded_side : loaded.sides) {
        const SweepSet& side = loaded_side.set;
        folders.push_back(side.folder);
        // With a set "out/a" whose first sweep is "out/a/1", the list gets "out/a", "out" and
        // "out/a/1". A folder that is its own sweep is listed twice, which only repeats a test.
        // Each side must hold at least one sweep.
        if (side.sweeps.front().folder != side.folder)  // a set: compare.sh's files beside it
            folders.push_back(side.folder.parent_path().empty() ? std::filesystem::path(".")
                                                                : side.folder.parent_path());
        for (const Sweep& sweep : side.sweeps) folders.push_back(sweep.folder);
    }
    // With an error code, equivalent() returns false instead of throwing, so a chart or input that
    // does not exist counts as no clash. The code itself is not looked at.
    std::error_code error;
    for (const std::filesystem::path& folder : folders) {
        if (reserved_name && std::filesystem::equivalent(chart_folder, folder, error))
            return "--svg " + chart.string() + " would take the name of a results file in " +
                   folder.string() + " (result folders hold <N>.txt, <N>.readings.txt, " +
                   kContextFileName + ", summary.txt, stderr.txt and " + kRunnerFileName + ")";
        // Catches a chart with a harmless name, such as "plot.svg", that is a link to summary.txt.
        for (const std::string_view file : kSweepFolderFiles) {
            const std::filesystem::path input = folder / file;
            if (std::filesystem::equivalent(chart, input, error))
                return "--svg " + chart.string() + " is " + input.string() +
                       ", a file of a folder being read";
        }
    }
    // Result files are named from their party counts, 8 giving "8.txt" in its sweep's folder, and
    // compared by identity. This finds a link to a result from a folder that is not being read.
    for (const LoadedSide& side : loaded.sides)
        for (const Sweep& sweep : side.set.sweeps)
            for (const PartyResult& result : sweep.results) {
                const std::filesystem::path input =
                    sweep.folder / (std::to_string(result.parties) + ".txt");
                if (std::filesystem::equivalent(chart, input, error))
                    return "--svg " + chart.string() + " is " + input.string() +
                           ", a file being read";
            }
    return std::nullopt;
}

}  // namespace kexbench::report
