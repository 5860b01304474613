// One sweep's readings files (<N>.readings.txt), matched line for line to its result files.
// Offers SweepReadings and load_sweep_readings().
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input/readings_file.hpp"
#include "input/result_dir.hpp"
#include "input/run_context.hpp"

namespace kexbench::report {

struct SweepReadings {
    // From context.txt's clock_chain_adds; nothing when the sweep took no readings (an older
    // kexbench, another tool), and then nothing else is loaded.
    std::optional<std::uint64_t> chain_adds;
    std::map<unsigned, std::vector<RunReading>> counts;  // one reading per run of <N>.txt
    std::vector<std::filesystem::path> missing;          // readings files the context promised
    // Readings files whose line count is not their result file's run count (a result file cut
    // short in a copy, say): left out, with the message that says so, naming both files.
    struct Unmatched {
        std::filesystem::path readings, result;
        std::string message;
    };
    std::vector<Unmatched> unmatched;

    // Every count of the sweep can be given in core cycles.
    bool complete() const { return chain_adds && missing.empty() && unmatched.empty(); }
};

// InputError when a readings file is unreadable or malformed.
SweepReadings load_sweep_readings(const Sweep& sweep, const std::optional<RunContext>& context);

}  // namespace kexbench::report
