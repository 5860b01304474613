/*
 * Reviews the folders behind the figures. For one side, each sweep is checked alone, then against
 * the first sweep's context, then for overlap in time with the others, and the counter frequencies
 * are averaged on the way. For a comparison, the first sweeps of both sides are checked for like
 * hosts and all pairs of sweeps for being the same folder. The side review must come first, since
 * the host review reads its contexts.
 */
#include "analysis/side_review.hpp"

#include <chrono>
#include <system_error>

namespace kexbench::report {
namespace {

// The times must follow the order of sweep.results, one for each party count. File names are
// rebuilt from the count, so 8 parties give "8.txt".
FolderFacts folder_facts(const Sweep& sweep, const std::optional<RunContext>& context,
                         const std::vector<FileTime>& times) {
    FolderFacts facts{sweep.folder, context, {}};
    for (std::size_t i = 0; i < sweep.results.size(); ++i) {
        const PartyResult& result = sweep.results[i];
        const std::filesystem::path file = sweep.folder / (std::to_string(result.parties) + ".txt");
        facts.counts.push_back({result.parties, file, result.cycles.size(), times[i]});
    }
    return facts;
}

}  // namespace

SideReview review_side(const LoadedSide& side) {
    const std::span<const Sweep> sweeps(side.set.sweeps);
    SideReview review;
    double hz_sum = 0;
    // Starts false for a side without sweeps, which keeps the division at the end from being 0 by
    // 0.
    bool every_hz = !sweeps.empty();
    std::vector<FolderFacts> facts;
    // Read once, so that all folders are checked against the same moment.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    for (std::size_t k = 0; k < sweeps.size(); ++k) {
        review.contexts.push_back(side.contexts[k]);
        const auto& context = review.contexts.back();
        // The facts are kept after the folder's own check because the overlap check needs those of
        // all sweeps together.
        facts.push_back(folder_facts(sweeps[k], context, side.result_times[k]));
        for (Finding& finding : check_folder(facts.back(), now))
            review.findings.push_back(std::move(finding));
        const auto hz = context ? context->counter_hz() : std::nullopt;
        // One sweep without a frequency is enough to leave the side without one; the sum then goes
        // unused.
        every_hz = every_hz && hz;
        if (hz) hz_sum += *hz;
    }
    // Starts at 1 because the first sweep is the yardstick. Sweeps 2 and 3 are each compared with
    // sweep 1, not with each other.
    for (std::size_t i = 1; i < sweeps.size(); ++i)
        for (Finding& finding : check_contexts(sweeps.front().folder, review.contexts.front(),
                                               sweeps[i].folder, review.contexts[i]))
            review.findings.push_back(std::move(finding));
    // A set's sweeps are its subfolders; a lone sweep has nothing to overlap with.
    if (sweeps.size() > 1)
        for (Finding& finding : check_overlaps(sweeps.front().folder.parent_path(), facts))
            review.findings.push_back(std::move(finding));
    // Sweeps at 3.0 GHz and 3.2 GHz give 3.1 GHz.
    if (every_hz) review.counter_hz = hz_sum / static_cast<double>(sweeps.size());
    return review;
}

std::vector<Finding> review_hosts(std::span<const Sweep> a, const SideReview& review_a,
                                  std::span<const Sweep> b, const SideReview& review_b) {
    // The first sweep of each side is read below, so both sides must have one.
    if (a.empty() || b.empty()) return {};
    std::vector<Finding> findings = check_contexts(a.front().folder, review_a.contexts.front(),
                                                   b.front().folder, review_b.contexts.front());
    // The same folder reached by two paths ("A" and "A/../A", a set and one of its sweeps).
    std::string pairs;
    std::vector<std::filesystem::path> files;
    for (const Sweep& sweep_a : a)
        for (const Sweep& sweep_b : b) {
            std::error_code error;
            // With an error code the call does not throw: a folder that cannot be examined counts
            // as different and the search goes on.
            if (!std::filesystem::equivalent(sweep_a.folder, sweep_b.folder, error)) continue;
            // Gives "A" when both paths are spelled alike, and "A is B" when two spellings lead to
            // one folder.
            pairs += (pairs.empty() ? "" : ", ") + sweep_a.folder.string() +
                     (sweep_a.folder == sweep_b.folder ? "" : " is " + sweep_b.folder.string());
            files.push_back(sweep_a.folder);
        }
    // All shared folders go into one finding, not one for each pair.
    if (!files.empty())
        findings.push_back({FindingKind::shared_sweeps, true,
                            "the same sweep is on both sides (" + pairs +
                                "): a sweep compared with itself shows no change whatever was "
                                "measured; compare sweeps of the two builds",
                            files});
    return findings;
}

}  // namespace kexbench::report
