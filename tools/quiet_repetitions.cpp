#include "quiet_repetitions.hpp"

#include <algorithm>
#include <bit>
#include <numeric>
#include <utility>

#include "formats/percentile.hpp"

namespace {

// Lowest value of any range of `values` in two lookups: level k holds the minimum of each run of
// 2^k values. Tens of thousands of repetitions each look at a window of as many chains.
class range_minimum {
  public:
    explicit range_minimum(std::vector<std::uint64_t> values) : levels_{std::move(values)} {
        for (std::size_t width = 1; 2 * width <= levels_[0].size(); width *= 2) {
            const std::vector<std::uint64_t>& below = levels_.back();
            std::vector<std::uint64_t> level(below.size() - width);
            for (std::size_t i = 0; i < level.size(); ++i)
                level[i] = std::min(below[i], below[i + width]);
            levels_.push_back(std::move(level));
        }
    }

    // Of values [first, last); UINT64_MAX when the range is empty.
    std::uint64_t of(std::size_t first, std::size_t last) const {
        if (first >= last) return UINT64_MAX;
        const auto k = static_cast<std::size_t>(std::bit_width(last - first) - 1);
        return std::min(levels_[k][first], levels_[k][last - (std::size_t{1} << k)]);
    }

  private:
    std::vector<std::vector<std::uint64_t>> levels_;
};

}  // namespace

std::vector<std::uint64_t> clock_chain_ticks_near(std::span<const chain_reading> chains,
                                                  std::span<const std::uint64_t> at,
                                                  double window_ticks) {
    std::vector<std::uint64_t> ticks;
    ticks.reserve(chains.size());
    for (const chain_reading& chain : chains) ticks.push_back(chain.ticks);
    const range_minimum lowest(std::move(ticks));
    std::vector<std::uint64_t> clock;
    clock.reserve(at.size());
    for (const std::uint64_t instant : at) {
        const double now = static_cast<double>(instant);
        const auto first = std::partition_point(chains.begin(), chains.end(), [&](const auto& c) {
            return static_cast<double>(c.at) < now - window_ticks;
        });
        const auto last = std::partition_point(first, chains.end(), [&](const auto& c) {
            return static_cast<double>(c.at) <= now + window_ticks;
        });
        clock.push_back(lowest.of(static_cast<std::size_t>(first - chains.begin()),
                                  static_cast<std::size_t>(last - chains.begin())));
    }
    return clock;
}

std::vector<bool> quiet_repetitions(std::span<const std::uint64_t> canary_ticks,
                                    std::span<const std::uint64_t> clock_chain_ticks) {
    const bool canary = std::any_of(canary_ticks.begin(), canary_ticks.end(),
                                    [](std::uint64_t ticks) { return ticks != 0; });
    if (!canary) return std::vector<bool>(canary_ticks.size(), true);
    std::vector<double> cycles;
    for (std::size_t i = 0; i < canary_ticks.size(); ++i)
        cycles.push_back(static_cast<double>(canary_ticks[i]) /
                         static_cast<double>(clock_chain_ticks[i]));
    std::vector<double> sorted = cycles;
    std::sort(sorted.begin(), sorted.end());
    const double limit =
        kexbench::percentile_of_sorted(sorted, kQuietLevelPercent) * (1 + kContendedExcess);
    std::vector<bool> quiet;
    for (const double canary_cycles : cycles) quiet.push_back(canary_cycles <= limit);
    return quiet;
}

double percentile_of_kept(std::span<const double> values, const std::vector<bool>& keep,
                          unsigned percent) {
    std::vector<double> kept;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (keep[i]) kept.push_back(values[i]);
    std::sort(kept.begin(), kept.end());
    return kept.empty() ? 0 : kexbench::percentile_of_sorted(kept, percent);
}

call_level level_of_calls(std::span<const double> ticks_per_call,
                          std::span<const std::uint64_t> clock_chain_ticks,
                          std::uint64_t chain_adds, unsigned percent) {
    std::vector<double> cycles;
    for (std::size_t i = 0; i < ticks_per_call.size(); ++i)
        cycles.push_back(ticks_per_call[i] * static_cast<double>(chain_adds) /
                         static_cast<double>(clock_chain_ticks[i]));
    std::vector<std::size_t> order(cycles.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto rank =
        static_cast<std::size_t>(static_cast<double>(order.size() - 1) * percent / 100.0);
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(rank), order.end(),
                     [&](std::size_t a, std::size_t b) { return cycles[a] < cycles[b]; });
    const std::size_t at_level = order[rank];
    return {cycles[at_level], ticks_per_call[at_level]};
}
