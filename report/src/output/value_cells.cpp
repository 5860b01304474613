/*
 * Writes optional figures so that an undefined one stays distinct from zero: as empty text or as a
 * JSON null. The bounds of a missing interval both come out empty.
 */
#include "output/value_cells.hpp"

#include "common/number_format.hpp"

namespace kexbench::report {

using Json = nlohmann::ordered_json;

std::string exact_or_empty(const std::optional<double>& value) {
    return value ? format_exact(*value) : "";
}
std::string exact_low(const std::optional<Interval>& interval) {
    return interval ? format_exact(interval->low) : "";
}
std::string exact_high(const std::optional<Interval>& interval) {
    return interval ? format_exact(interval->high) : "";
}

// Both branches are wrapped in Json because a double and nullptr have no common type for the
// conditional.
Json or_null(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }
Json or_null(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}
Json or_null(const std::optional<bool>& value) { return value ? Json(*value) : Json(nullptr); }
Json interval_or_null(const std::optional<Interval>& interval) {
    return interval ? Json::array({interval->low, interval->high}) : Json(nullptr);
}

}  // namespace kexbench::report
