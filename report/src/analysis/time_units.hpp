// Cycles or seconds: which unit a report shows, and the conversion with the measured counter
// frequency. Offers Unit, parse_unit(), resolve_unit() and cycles_to_seconds().
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kexbench::report {

enum class Unit { cycles, time, both };

std::optional<Unit> parse_unit(std::string_view name);  // "cycles", "time" or "both"
std::string unit_name(Unit unit);

// The unit to show: the requested one, or by default both when the frequency is known and
// cycles otherwise. Nothing when time is requested without a known frequency.
std::optional<Unit> resolve_unit(std::optional<Unit> requested, bool frequency_known);

inline bool shows_cycles(Unit unit) { return unit != Unit::time; }
inline bool shows_time(Unit unit) { return unit != Unit::cycles; }

inline double cycles_to_seconds(double cycles, double counter_hz) { return cycles / counter_hz; }

}  // namespace kexbench::report
