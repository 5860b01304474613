/*
 * Picks one unit for all sides of a report. It folds the sides into two facts, whether each has a
 * known counter frequency and whether some side lacks core cycles, and lets resolve_unit() decide
 * from these and the request. When no unit results, the cause becomes an exception; otherwise the
 * reason for missing core cycles goes into the context.
 */
#include "analysis/report_unit.hpp"

#include "input/result_file.hpp"

namespace kexbench::report {

Unit choose_unit(std::optional<Unit> requested, ReportContext& context,
                 std::span<const ReviewedSide> sides, std::span<const std::string> folders) {
    bool known = true;
    std::optional<CoreCyclesUnavailable> no_core;
    for (const ReviewedSide& side : sides) {
        known = known && side.review.counter_hz;
        // The first side without core cycles supplies the reason; one such side rules them out for
        // the whole report.
        if (!no_core && side.readings.unavailable) no_core = side.readings.unavailable;
    }
    const auto unit = resolve_unit(requested, known, !no_core);
    if (!unit && requested == Unit::core_cycles)
        throw UsageError("--unit core-cycles: core cycles are not available: " +
                         no_core->message() + "; use --unit cycles for counter ticks");
    if (!unit) {
        // Reads folders[i] as the name of sides[i], so both spans must have the same order and
        // length. The first side without a frequency is the one named.
        for (std::size_t i = 0; i < sides.size(); ++i)
            if (!sides[i].review.counter_hz)
                throw InputError(folders[i] +
                                 ": cannot show times: the counter frequency is unknown "
                                 "(no context.txt, tsc_hz 0, or a tsc_hz out of range); use "
                                 "--unit cycles");
    }
    // Recorded whatever unit was chosen, and after the throws, so a refused request leaves the
    // context as it was.
    if (no_core) context.core_cycles_unavailable = no_core->why;
    return unit.value_or(Unit::cycles);
}

}  // namespace kexbench::report
