// One sweep's runs as recorded: each run's counter ticks beside the core-clock reading taken before
// it (<N>.readings.txt, joined line for line). Offers RecordedSweep and record_sweep().
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "input/readings_file.hpp"
#include "input/result_dir.hpp"
#include "input/run_context.hpp"

namespace kexbench::report {

struct RecordedRun {
    std::uint64_t ticks = 0;            // from <N>.txt
    std::optional<RunReading> reading;  // its line of <N>.readings.txt, when the count has one
    // Its CPU time, or its reference's, is one no thread reads (check_readings()): whether it
    // shared its CPU cannot be told, so the core-cycle figures leave it out.
    bool cpu_time_impossible = false;
};

struct RecordedCount {
    unsigned parties = 0;
    std::vector<RecordedRun> runs;  // in run order
    bool has_readings() const { return !runs.empty() && runs.front().reading.has_value(); }
};

struct RecordedSweep {
    std::filesystem::path folder;
    // From context.txt's clock_chain_adds; nothing when the sweep took no readings (an older
    // kexbench, another tool), and then no run has a reading.
    std::optional<std::uint64_t> chain_adds;
    std::vector<RecordedCount> counts;           // every count of the sweep, ascending
    std::vector<std::filesystem::path> missing;  // readings files the context promised
    // Readings files whose line count is not their result file's run count (a result file cut
    // short in a copy, say): left out, with the message that says so, naming both files.
    struct Unmatched {
        std::filesystem::path readings, result;
        std::string message;
    };
    std::vector<Unmatched> unmatched;

    // Every run of the sweep has its reading, so every count can be given in core cycles.
    bool complete() const { return chain_adds && missing.empty() && unmatched.empty(); }
    // Every run's reading keeps its CPU time (none was dropped as untrustworthy).
    bool cpu_times() const {
        for (const RecordedCount& count : counts)
            for (const RecordedRun& run : count.runs)
                if (!run.reading || !run.reading->cpu_microseconds) return false;
        return !counts.empty();
    }
};

// A count's runs; `readings`, when given, hold one reading per run, in run order
// (std::invalid_argument otherwise).
RecordedCount record_count(const PartyResult& result,
                           std::optional<std::span<const RunReading>> readings);

// The sweep's runs with the readings files its context promises; InputError when a readings file
// is unreadable, malformed, or of another form than the context says.
RecordedSweep record_sweep(const Sweep& sweep, const std::optional<RunContext>& context);

}  // namespace kexbench::report
