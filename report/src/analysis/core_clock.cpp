/*
 * Converts a sweep's run times from counter ticks to core cycles. The runs are laid end to end on
 * one timeline, where a sliding minimum over nearby chain readings gives the ticks that stand for
 * the clock at each run. The sweep's chain adds divided by those ticks give cycles per tick, which
 * scale the run, its canary and its reference alike. The clock list is flat and matched back to
 * counts by position, so both passes must walk counts and runs in the same order.
 */
#include "analysis/core_clock.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

namespace kexbench::report {

std::vector<std::uint64_t> clock_chain_ticks(std::span<const std::uint64_t> run_ticks,
                                             std::span<const std::uint64_t> chain_ticks,
                                             double window_ticks) {
    const std::size_t runs = std::min(run_ticks.size(), chain_ticks.size());
    std::vector<double> starts(runs);
    for (std::size_t i = 1; i < runs; ++i)
        starts[i] = starts[i - 1] + static_cast<double>(run_ticks[i - 1]);
    // A sliding minimum: the window's runs by ascending chain ticks, each later than the one
    // before it.
    std::vector<std::uint64_t> clock(runs);
    std::deque<std::size_t> lowest;
    std::size_t next = 0;
    for (std::size_t i = 0; i < runs; ++i) {
        for (; next < runs && starts[next] <= starts[i] + window_ticks; ++next) {
            // A queued reading no lower than the new one can go, since the newer run stays in the
            // window longer: with 5, 9 queued and 7 arriving, 9 drops out and 5, 7 remain.
            while (!lowest.empty() && chain_ticks[lowest.back()] >= chain_ticks[next])
                lowest.pop_back();
            lowest.push_back(next);
        }
        while (starts[lowest.front()] < starts[i] - window_ticks) lowest.pop_front();
        // The front exists for any window of zero or more: run i, or a later run with no higher
        // reading, is still queued.
        clock[i] = chain_ticks[lowest.front()];
    }
    return clock;
}

std::map<unsigned, CountClock> sweep_clock(const RecordedSweep& sweep, double tsc_hz,
                                           double window_seconds) {
    std::vector<std::uint64_t> run_ticks, chain_ticks;
    bool canary = false, reference = false;
    for (const RecordedCount& count : sweep.counts)
        for (const RecordedRun& run : count.runs) {
            // value() throws for a run without a reading, so the second pass can dereference
            // unchecked.
            const RunReading& reading = run.reading.value();
            run_ticks.push_back(run.ticks);
            chain_ticks.push_back(reading.chain_ticks);
            canary = canary || reading.canary_ticks != 0;
            reference = reference || reading.reference_ticks != 0;
        }
    const std::vector<std::uint64_t> clock =
        clock_chain_ticks(run_ticks, chain_ticks, window_seconds * tsc_hz);

    std::map<unsigned, CountClock> counts;
    const auto adds = static_cast<long double>(sweep.chain_adds.value());
    std::size_t i = 0;
    for (const RecordedCount& count : sweep.counts) {
        CountClock& out = counts[count.parties];
        for (const RecordedRun& run : count.runs) {
            // With 1000 adds in 800 clock ticks this is 1.25, so a run of 2000 ticks cost 2500
            // core cycles.
            const long double cycles_per_tick = adds / static_cast<long double>(clock[i++]);
            out.core_cycles.push_back(static_cast<std::uint64_t>(
                std::llround(static_cast<long double>(run.ticks) * cycles_per_tick)));
            out.core_hz.push_back(static_cast<double>(cycles_per_tick * tsc_hz));
            if (canary)
                out.canary_cycles.push_back(static_cast<double>(
                    static_cast<long double>(run.reading->canary_ticks) * cycles_per_tick));
            if (reference)
                out.reference_cycles.push_back(static_cast<double>(
                    static_cast<long double>(run.reading->reference_ticks) * cycles_per_tick));
        }
    }
    return counts;
}

}  // namespace kexbench::report
