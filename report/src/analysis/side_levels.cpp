/*
 * Answers what a comparison needs to know about reference levels: whether they exist, how
 * uncertain they are, how far apart the two sides lie, and which lockstep rounds contradict each
 * other. Levels are handled as logarithms, so errors are relative and a ratio and its inverse
 * weigh the same. The round check ties the parts together: it takes two sweeps with equal build
 * claims and sets the distance between their levels against what their standard errors allow.
 */
#include "analysis/side_levels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "analysis/level_uncertainty.hpp"

namespace kexbench::report {

bool every_side_has_reference(std::span<const ReviewedSide> sides) {
    for (const ReviewedSide& side : sides)
        if (!side.core || !side.core->by_reference) return false;
    // No sides at all counts as no reference, although the loop found nothing against it.
    return !sides.empty();
}

double single_sweep_level_se(const ReviewedSide& side) {
    // A size other than one covers both a set of sweeps and a side without stored errors; either
    // gives 0, which widens nothing.
    if (!side.core || !side.core->by_reference || side.core->reference_level_log_se.size() != 1)
        return 0;
    return side.core->reference_level_log_se.front();
}

double mean_level_se(const ReviewedSide& side) {
    // Returning early on an empty list avoids dividing zero by zero.
    if (!side.core || side.core->reference_level_log_se.empty()) return 0;
    double sum = 0;
    for (const double se : side.core->reference_level_log_se) sum += se;
    return sum / static_cast<double>(side.core->reference_level_log_se.size());
}

std::optional<double> level_ratio(const ReviewedSide& a, const ReviewedSide& b) {
    if (!a.core || !b.core) return std::nullopt;
    const std::vector<double>&la = a.core->reference_levels, &lb = b.core->reference_levels;
    // Levels are matched by index, round by round, so sides with different numbers of levels have
    // no ratio.
    if (la.empty() || la.size() != lb.size()) return std::nullopt;
    double log_sum = 0;
    // Averaging logarithms lets opposite changes cancel: rounds at 1.02 and 1/1.02 give exactly 1,
    // where a plain mean would give about 1.0002.
    for (std::size_t i = 0; i < la.size(); ++i) log_sum += std::log(lb[i] / la[i]);
    return std::exp(log_sum / static_cast<double>(la.size()));
}

std::string build_claim(const std::optional<RunContext>& context) {
    // The result is empty only without a context; otherwise the six line breaks are there even if
    // the fields are absent. They also keep neighbouring fields apart, so that "ab" and "c" do not
    // read the same as "a" and "bc".
    if (!context) return {};
    return context->kexbench.value_or("") + '\n' + context->crypto.value_or("") + '\n' +
           context->crypto_library.value_or("") + '\n' +
           context->crypto_library_sha256.value_or("") + '\n' + context->crypto_code.value_or("") +
           '\n' + context->compiler.value_or("") + '\n' + context->flags.value_or("");
}

std::vector<Finding> lockstep_level_findings(const ReviewedSide& a, const ReviewedSide& b) {
    std::vector<Finding> findings;
    if (!a.core || !b.core) return findings;
    const CoreSide &ca = *a.core, &cb = *b.core;
    // Rounds beyond the shorter side have no partner and are not checked.
    const std::size_t rounds = std::min(ca.reference_levels.size(), cb.reference_levels.size());
    for (std::size_t i = 0; i < rounds && i < a.set->sweeps.size() && i < b.set->sweeps.size();
         ++i) {
        // Two missing contexts give equal, empty claims, so equality alone is not enough: without
        // a claim there is nothing to contradict.
        if (build_claim(a.review.contexts[i]) != build_claim(b.review.contexts[i]) ||
            build_claim(a.review.contexts[i]).empty())
            continue;
        const double apart = std::abs(std::log(cb.reference_levels[i] / ca.reference_levels[i]));
        // Each round is judged by itself, hence the 1 for the number of rounds; the result is a
        // distance in logarithms, like apart.
        const double allowed =
            kLevelCriticalValue *
            rounds_level_ratio_se(ca.reference_level_log_se[i], cb.reference_level_log_se[i], 1);
        // An allowance of zero means the errors are not known, and any difference would exceed it;
        // the negated test also skips a NaN.
        if (!(allowed > 0) || apart <= allowed) continue;
        char text[160];
        // expm1 turns a logarithmic distance back into a percentage: 0.02 is shown as 2.02%.
        std::snprintf(text, sizeof text, "%.2f%% apart (their intervals allow %.2f%%)",
                      std::expm1(apart) * 100, std::expm1(allowed) * 100);
        const std::filesystem::path &fa = a.set->sweeps[i].folder, &fb = b.set->sweeps[i].folder;
        findings.push_back(
            {FindingKind::levels_disagree,
             true,
             fa.string() + " and " + fb.string() +
                 " claim the same build and took turns on one CPU, but their reference levels "
                 "are " +
                 text +
                 ": either the code differs in a way context.txt does not record (a preloaded "
                 "library, the library's own build), or one level is wrong, and then every "
                 "figure of that side is off by as much",
             {fa, fb}});
    }
    return findings;
}

}  // namespace kexbench::report
