// How a figure that may be undefined is written where formats need it exact: an empty CSV cell,
// or null in JSON. Offers exact_or_empty(), exact_low(), exact_high(), or_null(),
// interval_or_null().
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "analysis/log_interval.hpp"

namespace kexbench::report {

// format_exact() of the value, or "" when it is undefined; of an interval's bound likewise.
std::string exact_or_empty(const std::optional<double>& value);
std::string exact_low(const std::optional<Interval>& interval);
std::string exact_high(const std::optional<Interval>& interval);

nlohmann::ordered_json or_null(const std::optional<double>& value);
nlohmann::ordered_json or_null(const std::optional<std::string>& value);
nlohmann::ordered_json or_null(const std::optional<bool>& value);
// [low, high], or null.
nlohmann::ordered_json interval_or_null(const std::optional<Interval>& interval);

}  // namespace kexbench::report
