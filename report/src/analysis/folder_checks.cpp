/*
 * Turns what is known about sweep folders into findings, each with a kind, a flag, a message and
 * the files concerned. One folder is judged on its context's times first and then on its result
 * files' counts and runs; two sides are compared context against context, and a set's sweeps by
 * their time spans. The checks work on the facts and the current time handed to them and open no
 * file themselves. Contradictory times suppress the comparison with file times but not the check
 * of counts. The finding for an absent context is the one pushed here with a false flag.
 */
#include "analysis/folder_checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/number_format.hpp"

namespace kexbench::report {
namespace {

std::string context_path(const std::filesystem::path& folder) {
    return (folder / kContextFileName).string();
}

// Base names only, since the callers' messages already begin with the folder.
std::string file_names(const std::vector<std::filesystem::path>& files) {
    std::string names;
    for (const std::filesystem::path& file : files)
        names += (names.empty() ? "" : ", ") + file.filename().string();
    return names;
}

// The context's own contradictions, each naming the file; true when its times cannot be trusted
// to tell the sweep's files from another sweep's.
bool check_consistency(const FolderFacts& facts, std::optional<UtcSeconds> now,
                       std::vector<Finding>& findings) {
    // Needs a context: check_folder() calls check_times() only when there is one, and that is the
    // only way here.
    const RunContext& context = *facts.context;
    const std::string path = context_path(facts.folder);
    const auto inconsistent = [&](const std::string& what) {
        findings.push_back({FindingKind::inconsistent_context,
                            true,
                            path + ": " + what,
                            {facts.folder / kContextFileName}});
    };
    // Leaves times_broken alone: a wrong counter frequency spoils the conversion of ticks, not the
    // wall-clock times that files are compared with.
    if (context.counter_hz_implausible())
        inconsistent("tsc_hz " + std::to_string(*context.tsc_hz) +
                     " is not a plausible counter frequency (10 MHz .. 100 GHz): this sweep's "
                     "times are not shown");
    bool times_broken = false;
    // The opposite case, started without finished, is an interrupted sweep and is reported by
    // check_times().
    if (context.finished && !context.started) {
        inconsistent(
            "finished: without started: the sweep's times are incomplete, so its result "
            "files are not checked against them");
        times_broken = true;
    }
    // Equal times pass, as a sweep shorter than a second can start and finish within the same
    // whole second.
    if (context.started && context.finished && *context.started > *context.finished) {
        inconsistent("started " + format_utc_time(*context.started) + " is after finished " +
                     format_utc_time(*context.finished) +
                     ": the times are inconsistent, so the result files are not checked against "
                     "them");
        times_broken = true;
    }
    // Without a current time this test is skipped, and the result rests on the two checks above.
    if (now) {
        for (const auto& [name, time] :
             {std::pair{"started", context.started}, std::pair{"finished", context.finished}}) {
            // An absent time is passed over, and one up to kTimeSlack ahead is accepted. Each time
            // is tested by itself, so a context with both in the future gets two findings.
            if (!time || *time <= *now + kTimeSlack) continue;
            inconsistent(std::string(name) + " " + format_utc_time(*time) +
                         " lies in the future (now " + format_utc_time(*now) +
                         "): the host's clock or the file is wrong, so the result files are not "
                         "checked against its times");
            times_broken = true;
        }
    }
    return times_broken;
}

// Reports on the context first and compares the files' modification times with it last, because
// that comparison is only meaningful once the start is known and the times agree with each other.
void check_times(const FolderFacts& facts, std::optional<UtcSeconds> now,
                 std::vector<Finding>& findings) {
    const RunContext& context = *facts.context;
    // Must come before the other checks: a context without entries has no finished time either and
    // would also be reported as an interrupted sweep.
    if (context_entries(context).empty()) {
        findings.push_back({FindingKind::empty_context,
                            true,
                            context_path(facts.folder) +
                                " holds none of the keys kexbench writes (an empty file?): the "
                                "sweep's build, host and times are unknown",
                            {facts.folder / kContextFileName}});
        return;
    }
    const bool times_broken = check_consistency(facts, now, findings);
    // Adds a finding without returning, because an interrupted sweep's start still serves to
    // recognise older files.
    if (!context.finished)
        findings.push_back({FindingKind::interrupted,
                            true,
                            context_path(facts.folder) +
                                " has no finished: line: the sweep was interrupted, and its last "
                                "counts may be missing or left from an earlier sweep",
                            {facts.folder / kContextFileName}});
    // Without a start the window has no lower end, and with contradictory times it could blame
    // files that belong to the sweep.
    if (!context.started || times_broken) return;
    // The slack widens the window at both ends, and the ends themselves count as inside: a sweep
    // from t to u accepts files modified from t - kTimeSlack to u + kTimeSlack.
    const FileTime earliest = *context.started - kTimeSlack;
    // An interrupted sweep has no end: only files older than its start are certainly not its own.
    const FileTime latest =
        context.finished ? FileTime(*context.finished + kTimeSlack) : FileTime::max();
    std::vector<std::filesystem::path> outside;
    for (const CountFile& count : facts.counts) {
        // A file whose modification time is unknown cannot be placed on either side of the window,
        // so it is not accused.
        if (!count.modified) continue;
        if (*count.modified < earliest || *count.modified > latest) outside.push_back(count.file);
    }
    // All files outside the window share one finding, so a folder with five old files gives one
    // message naming five.
    if (outside.empty()) return;
    std::string span = "started " + format_utc_time(*context.started);
    if (context.finished) span += ", finished " + format_utc_time(*context.finished);
    findings.push_back({FindingKind::mixed_sweeps, true,
                        facts.folder.string() + ": " + file_names(outside) +
                            " written outside the sweep in " + context_path(facts.folder) + " (" +
                            span + "): left from another sweep",
                        outside});
}

// A context that records the sweep's counts or runs: the files must hold those, no more and no
// fewer; without them (a sweep from before the keys) the full sweep's counts are expected.
bool records_plan(const FolderFacts& facts) {
    // Either key is enough to count as a plan, and without a context there is none. The answer
    // decides both the wording for missing counts and which rule judges the number of runs.
    return facts.context && (facts.context->counts || facts.context->runs_per_count);
}

// Runs with or without a context. Missing counts are looked for in both cases; foreign counts only
// when the context records a plan, since otherwise nothing says which counts the sweep ran.
void check_counts(const FolderFacts& facts, std::vector<Finding>& findings) {
    // A default-constructed context supplies the expected counts when the folder has none of its
    // own.
    const std::vector<unsigned> expected =
        facts.context ? facts.context->party_counts() : RunContext{}.party_counts();
    const std::string recorded =
        records_plan(facts) ? ", which " + context_path(facts.folder) + " says the sweep ran" : "";
    std::vector<unsigned> missing;
    std::vector<std::filesystem::path> missing_files;
    // With 3, 4 and 5 expected and files for 3 and 5, missing becomes {4} and missing_files holds
    // the folder's 4.txt, a path that the finding names although no such file was found.
    for (const unsigned n : expected) {
        bool present = false;
        for (const CountFile& count : facts.counts) present = present || count.parties == n;
        if (present) continue;
        missing.push_back(n);
        missing_files.push_back(facts.folder / (std::to_string(n) + ".txt"));
    }
    if (!missing.empty())
        findings.push_back({FindingKind::missing_counts, true,
                            facts.folder.string() + ": no result files for party count" +
                                (missing.size() > 1 ? "s " : " ") + format_count_list(missing) +
                                " (" + file_names(missing_files) + ")" + recorded,
                            missing_files});

    // With a plan, each file is held against the context; without one, the files can only be held
    // against each other, further below.
    if (records_plan(facts)) {
        // Counts the sweep did not run are another sweep's files, and every count holds the
        // runs the context gives.
        std::vector<std::filesystem::path> foreign;
        for (const CountFile& count : facts.counts)
            if (std::find(expected.begin(), expected.end(), count.parties) == expected.end())
                foreign.push_back(count.file);
        if (!foreign.empty())
            findings.push_back({FindingKind::mixed_sweeps, true,
                                facts.folder.string() + ": " + file_names(foreign) +
                                    (foreign.size() > 1 ? " hold party counts that "
                                                        : " holds a party count that ") +
                                    context_path(facts.folder) +
                                    " says the sweep did not run (counts " +
                                    format_count_list(expected) + "): left from another sweep",
                                foreign});
        const std::uint64_t runs = facts.context->runs_of_each_count();
        for (const CountFile& count : facts.counts) {
            // Counts outside the plan were reported just above as another sweep's, so their runs
            // are not judged a second time. Too many runs are reported as well as too few.
            if (count.runs == runs ||
                std::find(expected.begin(), expected.end(), count.parties) == expected.end())
                continue;
            findings.push_back({FindingKind::cut_short,
                                true,
                                count.file.string() + " holds " + std::to_string(count.runs) +
                                    " runs where " + context_path(facts.folder) + " says " +
                                    std::to_string(runs) +
                                    " (runs_per_count): cut short, or left from another sweep",
                                {count.file}});
        }
        // The plan settles the number of runs, so the majority rule below must not add a second
        // opinion.
        return;
    }

    // The usual run count is the most frequent one; a tie goes to the larger, as a file is
    // more often cut short than padded.
    std::map<std::size_t, unsigned> frequency;
    for (const CountFile& count : facts.counts) ++frequency[count.runs];
    // Fewer than two different run counts means that the files agree or that there are none.
    if (frequency.size() < 2) return;
    std::size_t usual = 0;
    unsigned most = 0;
    // The map runs from the smallest run count to the largest, and >= lets a later one win a tie.
    // With two files of 400 runs and two of 1000, 400 is taken first and 1000 then replaces it, so
    // the files of 400 are reported. With > the smaller would stay.
    for (const auto& [runs, times] : frequency)
        if (times >= most) usual = runs, most = times;
    for (const CountFile& count : facts.counts) {
        if (count.runs == usual) continue;
        findings.push_back({FindingKind::cut_short,
                            true,
                            count.file.string() + " holds " + std::to_string(count.runs) +
                                " runs where the other counts hold " + std::to_string(usual) +
                                ": cut short, or left from another sweep",
                            {count.file}});
    }
}

}  // namespace

// The switch has no default, which lets a compiler warn when a new kind lacks a name.
// context_differs leaves by break so that the function ends in a return, and a value outside the
// enumeration would get that name too.
std::string finding_kind_name(FindingKind kind) {
    switch (kind) {
        case FindingKind::no_context:
            return "no_context";
        case FindingKind::interrupted:
            return "interrupted";
        case FindingKind::mixed_sweeps:
            return "mixed_sweeps";
        case FindingKind::missing_counts:
            return "missing_counts";
        case FindingKind::cut_short:
            return "cut_short";
        case FindingKind::overlapping_sweeps:
            return "overlapping_sweeps";
        case FindingKind::inconsistent_context:
            return "inconsistent_context";
        case FindingKind::empty_context:
            return "empty_context";
        case FindingKind::shared_sweeps:
            return "shared_sweeps";
        case FindingKind::missing_readings:
            return "missing_readings";
        case FindingKind::not_paired:
            return "not_paired";
        case FindingKind::preempted_runs:
            return "preempted_runs";
        case FindingKind::uncertain_level:
            return "uncertain_level";
        case FindingKind::impossible_readings:
            return "impossible_readings";
        case FindingKind::stray_count_levels:
            return "stray_count_levels";
        case FindingKind::levels_disagree:
            return "levels_disagree";
        case FindingKind::level_contradicted:
            return "level_contradicted";
        case FindingKind::runner_record:
            return "runner_record";
        case FindingKind::machines:
            return "machines";
        case FindingKind::context_differs:
            break;
    }
    return "context_differs";
}

// Puts the findings about the context before those about the result files. An empty `now` only
// turns off the test for times in the future.
std::vector<Finding> check_folder(const FolderFacts& facts, std::optional<UtcSeconds> now) {
    std::vector<Finding> findings;
    if (facts.context)
        check_times(facts, now, findings);
    else
        findings.push_back({FindingKind::no_context,
                            false,
                            facts.folder.string() + ": no " + kContextFileName +
                                ": times, and the checks for an interrupted or mixed sweep, are "
                                "unavailable",
                            {facts.folder / kContextFileName}});
    // Not tied to the outcome above: counts are checked even when the context is absent, empty or
    // contradicts itself.
    check_counts(facts, findings);
    return findings;
}

namespace {

// A digest that stands for the crypto library alone: 64 hex digits, of a shared library file
// (for code linked into the program it is the whole program's, which differs with every build).
std::optional<std::string> library_digest(const RunContext& context) {
    // Both keys are needed: the digest to compare, and the library's description to tell a shared
    // file from code linked into the program.
    if (!context.crypto_library_sha256 || !context.crypto_library) return std::nullopt;
    const std::string& digest = *context.crypto_library_sha256;
    // Only lower-case digits pass, so two accepted digests can be compared as plain text. Anything
    // else gives nothing, which makes the callers skip the comparison instead of reporting a
    // difference.
    if (digest.size() != 64 || digest.find_first_not_of("0123456789abcdef") != std::string::npos ||
        context.crypto_library->ends_with("(linked into the program)"))
        return std::nullopt;
    return digest;
}

// The version a side claims against the code it ran: the same claim over different library
// files or implementations, or different claims over the same file.
void check_crypto_code(const RunContext& a, const RunContext& b,
                       const std::vector<std::filesystem::path>& files,
                       std::vector<Finding>& findings) {
    // A side that claims no version leaves nothing to test the code against. `files` must hold a's
    // context first and b's second, since the messages take their places by index.
    if (!a.crypto || !b.crypto) return;
    const auto digest_a = library_digest(a), digest_b = library_digest(b);
    const std::string where_a = " in " + files[0].string(), where_b = " in " + files[1].string();
    if (*a.crypto == *b.crypto) {
        // Independent of the next test, so one pair of sides can get both findings. The whole
        // digests are compared; the message shows the first 16 of their 64 digits.
        if (digest_a && digest_b && *digest_a != *digest_b)
            findings.push_back({FindingKind::context_differs, true,
                                "both sides claim '" + *a.crypto +
                                    "' but ran different library files: " + *a.crypto_library +
                                    " with SHA-256 " + digest_a->substr(0, 16) + "..." + where_a +
                                    ", " + *b.crypto_library + " with SHA-256 " +
                                    digest_b->substr(0, 16) + "..." + where_b +
                                    ": the change measured may be the build's, not the code's",
                                files});
        if (a.crypto_code && b.crypto_code && *a.crypto_code != *b.crypto_code)
            findings.push_back({FindingKind::context_differs, true,
                                "both sides claim '" + *a.crypto +
                                    "' but ran different X25519 "
                                    "code: '" +
                                    *a.crypto_code + "'" + where_a + ", '" + *b.crypto_code + "'" +
                                    where_b,
                                files});
    } else if (digest_a && digest_b && *digest_a == *digest_b) {
        // Different claims over different files are consistent and give no finding, and so do
        // different claims where either digest is unusable.
        findings.push_back({FindingKind::context_differs, true,
                            "the sides claim different crypto ('" + *a.crypto + "'" + where_a +
                                ", '" + *b.crypto + "'" + where_b +
                                ") but ran the same library file (SHA-256 " +
                                digest_a->substr(0, 16) + "...)",
                            files});
    }
}

}  // namespace

// Compares frequency, CPU and crypto code in turn. A value missing on either side skips its
// comparison, so silence can mean unknown as well as equal.
std::vector<Finding> check_contexts(const std::filesystem::path& folder_a,
                                    const std::optional<RunContext>& a,
                                    const std::filesystem::path& folder_b,
                                    const std::optional<RunContext>& b) {
    std::vector<Finding> findings;
    // A folder without a context gets its own finding from check_folder().
    if (!a || !b) return findings;
    const std::vector<std::filesystem::path> files{folder_a / kContextFileName,
                                                   folder_b / kContextFileName};
    const auto hz_a = a->counter_hz(), hz_b = b->counter_hz();
    // The tolerance is a share of side a's frequency: for 3.0 GHz against 3.1 GHz, the difference
    // of 0.1 GHz is held against kFrequencyTolerance times 3.0 GHz. Swapping the sides can
    // therefore change the answer for a pair right at the limit.
    if (hz_a && hz_b && std::fabs(*hz_b - *hz_a) > kFrequencyTolerance * *hz_a)
        findings.push_back({FindingKind::context_differs, true,
                            "counter frequency differs: " + format_ghz(*hz_a) + " in " +
                                files[0].string() + ", " + format_ghz(*hz_b) + " in " +
                                files[1].string() + ": their cycle counts are not comparable",
                            files});
    // Different models end the comparison of hosts here, so the features do not add a second
    // finding for the same cause. They are still compared when either side's model is unknown.
    if (a->cpu && b->cpu && *a->cpu != *b->cpu)
        findings.push_back({FindingKind::context_differs, true,
                            "CPU model differs: '" + *a->cpu + "' in " + files[0].string() + ", '" +
                                *b->cpu + "' in " + files[1].string() +
                                ": these sweeps ran on different hosts",
                            files});
    // One CPU model with other features: another host, or a hypervisor that hides some of them,
    // and either may run other X25519 code.
    else if (a->cpu_features && b->cpu_features && *a->cpu_features != *b->cpu_features)
        findings.push_back({FindingKind::context_differs, true,
                            "CPU features differ: '" + *a->cpu_features + "' in " +
                                files[0].string() + ", '" + *b->cpu_features + "' in " +
                                files[1].string() + ": these sweeps ran on different machines",
                            files});
    // Done whatever the hosts turned out to be, as a wrong version claim matters on one machine as
    // much as on two.
    check_crypto_code(*a, *b, files, findings);
    return findings;
}

std::vector<Finding> check_overlaps(const std::filesystem::path& set_folder,
                                    std::span<const FolderFacts> sweeps) {
    // A start after the end is warned about by check_folder() and says nothing about overlaps.
    const auto timed = [](const FolderFacts& sweep) {
        // Also guards the dereferences in overlap(), so it must be asked about both sweeps before
        // overlap() is called.
        return sweep.context && sweep.context->started && sweep.context->finished &&
               *sweep.context->started <= *sweep.context->finished;
    };
    // Whole-second times never put a later start before an earlier end, so strict comparisons
    // keep back-to-back sweeps apart.
    const auto overlap = [](const RunContext& a, const RunContext& b) {
        // For 10:00:00 to 10:05:00 followed by 10:05:00 to 10:10:00, the second comparison asks
        // whether 10:05:00 is before 10:05:00, and the sweeps stay apart.
        return *a.started < *b.finished && *b.started < *a.finished;
    };
    // Marks sweeps instead of collecting pairs, so one that overlaps several others is named once.
    // For spans 0-10, 5-15 and 20-30, the first two are marked and the third is not.
    std::vector<bool> overlapping(sweeps.size(), false);
    // Each pair is visited once, which is enough because overlapping works both ways and marks
    // both sweeps.
    for (std::size_t i = 0; i < sweeps.size(); ++i)
        for (std::size_t j = i + 1; j < sweeps.size(); ++j)
            if (timed(sweeps[i]) && timed(sweeps[j]) &&
                overlap(*sweeps[i].context, *sweeps[j].context))
                overlapping[i] = overlapping[j] = true;
    std::string names;
    std::vector<std::filesystem::path> files;
    // A separate pass keeps the names and files in the order in which the sweeps were given.
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        if (!overlapping[i]) continue;
        names += (names.empty() ? "" : ", ") + sweeps[i].folder.string();
        files.push_back(sweeps[i].folder / kContextFileName);
    }
    if (files.empty()) return {};
    // One finding for the whole set, however many sweeps overlap and even if they form separate
    // groups.
    return {{FindingKind::overlapping_sweeps, true,
             "sweeps of set " + set_folder.string() + " ran at the same time (" + names +
                 " overlap): their spread understates the variation between sweeps run at "
                 "different times, so intervals may be too narrow; run a set's sweeps one after "
                 "another, as scripts/compare.sh does",
             files}};
}

}  // namespace kexbench::report
