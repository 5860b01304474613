/*
 * Cuts each count's runs into blocks and reduces a block to its minimum and median cost per key
 * operation, with the clock and contention where they were read. Run indices go on across counts
 * through total_runs, so blocks and boundaries share one axis. A single scratch vector serves the
 * costs and then the clocks of a block.
 */
#include "analysis/run_trace.hpp"

#include <algorithm>

namespace kexbench::report {
namespace {

// Sorts `values` (non-empty) and returns their median.
double median_of(std::vector<double>& values) {
    // The caller's vector stays sorted afterwards, and trace_runs relies on that for the minimum.
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

RunTrace trace_runs(std::span<const TraceCount> counts, std::size_t block_runs) {
    RunTrace trace;
    // A block size of 0 would keep the loop below from advancing.
    block_runs = std::max<std::size_t>(block_runs, 1);
    std::vector<double> block;
    for (const TraceCount& count : counts) {
        trace.boundaries.push_back({count.parties, trace.total_runs});
        const double operations = key_operations(count.parties);
        for (std::size_t first = 0; first < count.cycles.size(); first += block_runs) {
            // The last block takes what is left: 50 runs in blocks of 20 give 20, 20 and 10.
            const std::size_t size = std::min(block_runs, count.cycles.size() - first);
            block.clear();
            // A 0 is a run without a figure (preempted, through the reference): left out.
            for (std::size_t i = first; i < first + size; ++i)
                if (count.cycles[i] != 0)
                    block.push_back(static_cast<double>(count.cycles[i]) / operations);
            // A block with no figures is dropped, but first_run of the later ones still counts its
            // runs, so the gap shows.
            if (block.empty()) continue;
            TraceBlock& out = trace.blocks.emplace_back(
                TraceBlock{trace.total_runs + first, size, 0, median_of(block), {}, 0});
            // median_of has just sorted the block, so the smallest cost is in front; it must be
            // read before the block is refilled with clocks.
            out.min = block.front();
            if (count.core_hz.size() >= first + size) {
                block.assign(count.core_hz.begin() + static_cast<std::ptrdiff_t>(first),
                             count.core_hz.begin() + static_cast<std::ptrdiff_t>(first + size));
                out.core_hz = median_of(block);
            }
            // The share is over all runs of the block, including those without a figure.
            if (count.contended && count.contended->size() >= first + size) {
                const auto from = count.contended->begin() + static_cast<std::ptrdiff_t>(first);
                out.contended = static_cast<double>(std::count(
                                    from, from + static_cast<std::ptrdiff_t>(size), true)) /
                                static_cast<double>(size);
            }
        }
        trace.total_runs += count.cycles.size();
    }
    return trace;
}

}  // namespace kexbench::report
