#include "run_trace.hpp"

#include <algorithm>

namespace kexbench::report {

RunTrace trace_runs(std::span<const TraceCount> counts, std::size_t block_runs) {
    RunTrace trace;
    block_runs = std::max<std::size_t>(block_runs, 1);
    std::vector<double> block;
    for (const TraceCount& count : counts) {
        trace.boundaries.push_back({count.parties, trace.total_runs});
        const double operations = key_operations(count.parties);
        for (std::size_t first = 0; first < count.cycles.size(); first += block_runs) {
            const std::size_t size = std::min(block_runs, count.cycles.size() - first);
            block.clear();
            for (std::size_t i = first; i < first + size; ++i)
                block.push_back(static_cast<double>(count.cycles[i]) / operations);
            std::sort(block.begin(), block.end());
            const double median =
                size % 2 == 1 ? block[size / 2] : (block[size / 2 - 1] + block[size / 2]) / 2;
            trace.blocks.push_back({trace.total_runs + first, size, block.front(), median});
        }
        trace.total_runs += count.cycles.size();
    }
    return trace;
}

}  // namespace kexbench::report
