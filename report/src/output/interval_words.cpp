/*
 * Puts into words a ratio interval that is unbounded or missing, and converts percentage changes
 * to ratios.
 */
#include "output/interval_words.hpp"

namespace kexbench::report {

std::optional<std::string> interval_words(const std::optional<Interval>& ratio_ci,
                                          const std::string& no_interval) {
    if (ratio_ci) {
        if (unbounded_ratio(*ratio_ci)) return std::string(kUnboundedInterval);
        return std::nullopt;
    }
    return no_interval.empty() ? std::string("no interval") : "no interval: " + no_interval;
}

// A change of -5 % to 10 % becomes the ratio interval 0.95 to 1.10.
Interval ratio_of_percent(const Interval& percent) {
    return {1 + percent.low / 100, 1 + percent.high / 100};
}

}  // namespace kexbench::report
