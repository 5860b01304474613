#include "analysis/time_units.hpp"

namespace kexbench::report {

std::optional<Unit> parse_unit(std::string_view name) {
    if (name == "cycles") return Unit::cycles;
    if (name == "time") return Unit::time;
    if (name == "both") return Unit::both;
    if (name == "core-cycles") return Unit::core_cycles;
    return std::nullopt;
}

std::string unit_name(Unit unit) {
    switch (unit) {
        case Unit::cycles:
            return "cycles";
        case Unit::time:
            return "time";
        case Unit::core_cycles:
            return "core_cycles";
        case Unit::both:
            break;
    }
    return "both";
}

std::optional<Unit> resolve_unit(std::optional<Unit> requested, bool frequency_known,
                                 bool core_cycles_known) {
    if (!requested) {
        if (core_cycles_known) return Unit::core_cycles;
        return frequency_known ? Unit::both : Unit::cycles;
    }
    if (shows_time(*requested) && !frequency_known) return std::nullopt;
    if (*requested == Unit::core_cycles && !core_cycles_known) return std::nullopt;
    return requested;
}

}  // namespace kexbench::report
