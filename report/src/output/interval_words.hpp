// What a ratio interval that cannot be shown as two numbers says instead, the same in every
// format: "interval unbounded", or "no interval: <reason>". Offers interval_words().
#pragma once

#include <optional>
#include <string>

#include "analysis/log_interval.hpp"

namespace kexbench::report {

inline constexpr const char* kUnboundedInterval = "interval unbounded";

// Nothing when `ratio_ci` is given and bounded (see unbounded_ratio); else its words, with
// `no_interval` the reason it is missing ("no interval" alone without one).
std::optional<std::string> interval_words(const std::optional<Interval>& ratio_ci,
                                          const std::string& no_interval);

// A change interval in % as the ratio interval it stands for.
Interval ratio_of_percent(const Interval& percent);

}  // namespace kexbench::report
