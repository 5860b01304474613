// Checks that a result folder holds one whole sweep, that compared sweeps ran on like hosts and
// that a set's sweeps ran one after another. Offers Finding, check_folder(), check_contexts() and
// check_overlaps(); every finding names its files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "input/file_times.hpp"
#include "input/run_context.hpp"

namespace kexbench::report {

// The party counts a full sweep covers, which a context.txt without `counts` stands for.
inline constexpr unsigned kSweepFirstCount = formats::kFullSweepFirstCount;
inline constexpr unsigned kSweepLastCount = formats::kFullSweepLastCount;
// Counter frequencies measured on one host differ by far less than this.
inline constexpr double kFrequencyTolerance = 0.01;
// File times and the context's whole-second times are compared with this slack.
inline constexpr std::chrono::seconds kTimeSlack{1};

enum class FindingKind {
    no_context,          // a note: times and the time-based checks are unavailable
    interrupted,         // context.txt without its finished: line
    mixed_sweeps,        // result files written outside the sweep's start and end, or of counts
                         // its context.txt says it did not run
    missing_counts,      // party counts of the sweep (a full one, or those its context records)
                         // without their file
    cut_short,           // a count whose run count differs from the others' (or its context's)
    context_differs,     // compared sweeps ran at another counter frequency or on another CPU
    overlapping_sweeps,  // sweeps of one set ran at the same time
    // context.txt contradicts itself or the clock: an implausible counter frequency, a start
    // after the end or in the future, an end without a start
    inconsistent_context,
    empty_context,        // context.txt holds none of the keys kexbench writes
    shared_sweeps,        // the same sweep on both sides of a comparison
    missing_readings,     // context.txt says readings were taken, but a count has no readings file
    impossible_readings,  // readings no run can give, left out and named
    not_paired,           // a runner's lockstep sides whose sweeps do not record taking turns
    preempted_runs,       // runs that shared their CPU, left out of the core-cycle figures
    uncertain_level,      // a sweep's reference level that its counts' references disagree on
    stray_count_levels,   // counts whose references sat far from the sweep's reference level
    levels_disagree,      // lockstep sides of one build whose reference levels differ
    level_contradicted,   // figures through the reference far from the sweep's counter ticks
    runner_record,        // runner.txt is malformed or contradicts the sweeps' contexts
    machines,             // a note: the sides ran on several machines, tabled, not compared
};

struct Finding {
    FindingKind kind = FindingKind::no_context;
    bool warning = true;  // false for notes, which --strict does not turn into errors
    std::string message;  // ready to show, names the files
    std::vector<std::filesystem::path> files;
};

// A stable name for scripts: "interrupted", "mixed_sweeps", ...
std::string finding_kind_name(FindingKind kind);

struct CountFile {
    unsigned parties = 0;
    std::filesystem::path file;
    std::size_t runs = 0;
    std::optional<FileTime> modified;
};

struct FolderFacts {
    std::filesystem::path folder;
    std::optional<RunContext> context;  // nothing when the folder has no context.txt
    std::vector<CountFile> counts;      // ascending party count
};

// `now`, when given, is the time of the check: a context time after it is inconsistent.
std::vector<Finding> check_folder(const FolderFacts& facts,
                                  std::optional<UtcSeconds> now = std::nullopt);

// Differences between two sweeps' hosts that make their cycle counts incomparable: the counter
// frequency (beyond kFrequencyTolerance) and the CPU model. The crypto backend may differ: that
// is what a comparison of two libraries is for; but the same claimed backend over different
// library files (crypto_library_sha256) or X25519 code (crypto_code), or different claims over
// the same file, is warned about. A digest of code linked into the program is the whole
// program's, which differs with every build, and is not compared.
std::vector<Finding> check_contexts(const std::filesystem::path& folder_a,
                                    const std::optional<RunContext>& a,
                                    const std::filesystem::path& folder_b,
                                    const std::optional<RunContext>& b);

// Sweeps of one set whose started..finished spans overlap: they shared the host's phases, so
// their spread understates how far sweeps run at different times differ and the set's intervals
// come out too narrow. One finding naming every such sweep; a sweep without both times is
// skipped (an interrupted one is warned about by check_folder()). Sweeps that merely follow each
// other within the same second do not overlap.
std::vector<Finding> check_overlaps(const std::filesystem::path& set_folder,
                                    std::span<const FolderFacts> sweeps);

}  // namespace kexbench::report
