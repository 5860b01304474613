// Counter ticks, core cycles or seconds: which unit a report shows, and the conversion with the
// measured counter frequency. Offers Unit, parse_unit(), resolve_unit(), axis_unit() and
// cycles_to_seconds().
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kexbench::report {

// cycles: ticks of the time-stamp counter, which runs at tsc_hz whatever the core's clock;
// core_cycles: each run's ticks times the core clock read before it, divided by tsc_hz.
enum class Unit { cycles, time, both, core_cycles };

// "cycles", "time", "both" or "core-cycles" (the command line's names).
std::optional<Unit> parse_unit(std::string_view name);
std::string unit_name(Unit unit);  // JSON's: "cycles", "time", "both", "core_cycles"

// The unit to show: the requested one, or by default core cycles when the readings allow them,
// else both when the frequency is known and cycles otherwise. Nothing when the requested unit
// is not available (time without a known frequency, core cycles without readings).
std::optional<Unit> resolve_unit(std::optional<Unit> requested, bool frequency_known,
                                 bool core_cycles_known = false);

inline bool shows_cycles(Unit unit) { return unit != Unit::time; }
inline bool shows_time(Unit unit) { return unit == Unit::time || unit == Unit::both; }

// A chart has one value axis: with both it draws the cycles, what was measured, of which the
// seconds are a conversion.
inline Unit axis_unit(Unit unit) { return unit == Unit::both ? Unit::cycles : unit; }

inline double cycles_to_seconds(double cycles, double counter_hz) { return cycles / counter_hz; }

}  // namespace kexbench::report
