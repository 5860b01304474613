#include "analysis/slowdown_gate.hpp"

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"

namespace kexbench::report {

GateVerdict judge_slowdown(const SweepComparison& comparison, double allowed_percent) {
    // Signed, as the changes it is set against.
    const std::string allowed = format_percent(allowed_percent, true);
    if (!comparison.geomean_ratio || !comparison.geomean_ci)
        return {GateOutcome::unproven,
                "unproven: no geomean interval to judge (no party count in every sweep of both "
                "sides), so B is not shown slower than A by more than " +
                    allowed};
    const double change = (*comparison.geomean_ratio - 1) * 100;
    const double low = (comparison.geomean_ci->low - 1) * 100;
    const double high = (comparison.geomean_ci->high - 1) * 100;
    const std::string figures = "geomean change " + format_percent(change, true) + ", " +
                                confidence_label() + " interval " + format_percent(low, true) +
                                " .. " + format_percent(high, true);
    if (low > allowed_percent)
        return {GateOutcome::slower,
                "slower: B is slower than A by more than " + allowed + " (" + figures + ")"};
    if (high < 0) return {GateOutcome::below, "below: B is faster than A (" + figures + ")"};
    if (high <= allowed_percent)
        return {GateOutcome::within,
                "within: B is not slower than A by more than " + allowed + " (" + figures + ")"};
    return {GateOutcome::unproven, "unproven: the interval reaches above " + allowed +
                                       " without lying above it (" + figures + ")"};
}

}  // namespace kexbench::report
