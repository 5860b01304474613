// A sweep's runs in the order they ran, as cost per key operation, condensed into short blocks
// for drawing, with the core clock and the contended share of each block when the sweep read
// them. Offers key_operations(), RunTrace and trace_runs().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kexbench::report {

// Runs per block: 18000 runs become 900 blocks, few enough for a small chart, many enough to
// show phases of a few seconds.
inline constexpr std::size_t kTraceBlockRuns = 20;

// A run of N parties makes N key pairs and N (N - 1) derivations: N + N (N - 1) = N^2 key
// operations, each a scalar multiplication of about the same cost.
inline double key_operations(unsigned parties) {
    return static_cast<double>(parties) * static_cast<double>(parties);
}

struct TraceCount {
    unsigned parties = 0;
    std::span<const std::uint64_t> cycles;         // one figure per run, in run order; 0: none
    std::span<const double> core_hz = {};          // per run, when the sweep read the core clock
    const std::vector<bool>* contended = nullptr;  // per run, when the sweep had a canary
};

struct TraceBlock {
    std::size_t first_run = 0;  // index in the whole sweep
    std::size_t runs = 0;
    double min = 0;                 // of cycles per key operation
    double median = 0;              // of cycles per key operation
    std::optional<double> core_hz;  // the median core clock of the block's runs
    double contended = 0;           // the share of the block's runs that were contended
};

struct TraceBoundary {
    unsigned parties = 0;
    std::size_t first_run = 0;
};

struct RunTrace {
    std::size_t total_runs = 0;
    std::vector<TraceBlock> blocks;         // in run order; a block never spans two counts
    std::vector<TraceBoundary> boundaries;  // where each count starts
};

// `counts` in the order the sweep ran them (ascending party count).
RunTrace trace_runs(std::span<const TraceCount> counts, std::size_t block_runs = kTraceBlockRuns);

}  // namespace kexbench::report
