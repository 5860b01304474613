#include "analysis/folder_checks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "input/file_times.hpp"
#include "input/result_file.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const UtcSeconds kStart = *parse_utc_time("2026-12-20T09:43:28Z");
const UtcSeconds kFinish = kStart + seconds(300);

// A whole sweep: every count of 1000 runs, written while the sweep ran.
FolderFacts whole_sweep() {
    FolderFacts facts{"run", RunContext{}, {}};
    facts.context->started = kStart;
    facts.context->finished = kFinish;
    for (unsigned n = 3; n <= 20; ++n)
        facts.counts.push_back({n, facts.folder / (std::to_string(n) + ".txt"), 1000,
                                FileTime(kStart + seconds(15 * (n - 2)))});
    return facts;
}

struct Case {
    const char* name;
    std::function<void(FolderFacts&)> change;
    std::vector<FindingKind> kinds;
    std::string message;             // part of the first finding's message
    std::vector<std::string> files;  // the first finding's files
};

// The case's change made to `facts`: its findings' kinds, and the first one's message and files.
std::vector<Finding> expect_findings(FolderFacts facts, const Case& c) {
    c.change(facts);
    const std::vector<Finding> findings = check_folder(facts);
    std::vector<FindingKind> kinds;
    for (const Finding& finding : findings) kinds.push_back(finding.kind);
    EXPECT_EQ(kinds, c.kinds);
    if (findings.empty() || c.kinds.empty()) return findings;
    EXPECT_NE(findings.front().message.find(c.message), std::string::npos)
        << findings.front().message;
    std::vector<std::string> files;
    for (const auto& file : findings.front().files) files.push_back(file.string());
    EXPECT_EQ(files, c.files);
    return findings;
}

TEST(FolderChecks, EachKindOfIncompleteOrMixedFolder) {
    const std::vector<Case> cases{
        {"whole sweep", [](FolderFacts&) {}, {}, "", {}},
        {"within the slack either side",
         [](FolderFacts& f) {
             f.counts.front().modified = FileTime(kStart - milliseconds(900));
             f.counts.back().modified = FileTime(kFinish + milliseconds(900));
         },
         {},
         "",
         {}},
        {"interrupted: no end, later files are its own",
         [](FolderFacts& f) {
             f.context->finished.reset();
             f.counts.back().modified = FileTime(kFinish + seconds(3600));
         },
         {FindingKind::interrupted},
         "run/context.txt has no finished: line: the sweep was interrupted",
         {"run/context.txt"}},
        {"old counts left from an earlier sweep",
         [](FolderFacts& f) {
             for (CountFile& count : f.counts)
                 if (count.parties >= 9) count.modified = FileTime(kStart - seconds(2));
         },
         {FindingKind::mixed_sweeps},
         "run: 9.txt, 10.txt, 11.txt, 12.txt, 13.txt, 14.txt, 15.txt, 16.txt, 17.txt, 18.txt, "
         "19.txt, 20.txt written outside the sweep in run/context.txt (started "
         "2026-12-20T09:43:28Z, finished 2026-12-20T09:48:28Z): left from another sweep",
         {"run/9.txt", "run/10.txt", "run/11.txt", "run/12.txt", "run/13.txt", "run/14.txt",
          "run/15.txt", "run/16.txt", "run/17.txt", "run/18.txt", "run/19.txt", "run/20.txt"}},
        {"a file written after the end",
         [](FolderFacts& f) { f.counts[2].modified = FileTime(kFinish + seconds(2)); },
         {FindingKind::mixed_sweeps},
         "run: 5.txt written outside",
         {"run/5.txt"}},
        {"only 3..7 and 12",
         [](FolderFacts& f) {
             std::erase_if(f.counts,
                           [](const CountFile& c) { return c.parties > 7 && c.parties != 12; });
         },
         {FindingKind::missing_counts},
         "run: no result files for party counts 8..11, 13..20 (8.txt, 9.txt, 10.txt, 11.txt, "
         "13.txt",
         {"run/8.txt", "run/9.txt", "run/10.txt", "run/11.txt", "run/13.txt", "run/14.txt",
          "run/15.txt", "run/16.txt", "run/17.txt", "run/18.txt", "run/19.txt", "run/20.txt"}},
        {"two missing next to each other",
         [](FolderFacts& f) { f.counts.resize(16); },
         {FindingKind::missing_counts},
         "party counts 19, 20 (19.txt, 20.txt)",
         {"run/19.txt", "run/20.txt"}},
        {"a file cut short by a full disk",
         [](FolderFacts& f) { f.counts[2].runs = 512; },
         {FindingKind::cut_short},
         "run/5.txt holds 512 runs where the other counts hold 1000",
         {"run/5.txt"}},
        {"a start after the end: the file is inconsistent, not every result file foreign",
         [](FolderFacts& f) { f.context->started = kFinish + seconds(3600); },
         {FindingKind::inconsistent_context},
         "run/context.txt: started 2026-12-20T10:48:28Z is after finished 2026-12-20T09:48:28Z",
         {"run/context.txt"}},
        {"an end without a start",
         [](FolderFacts& f) { f.context->started.reset(); },
         {FindingKind::inconsistent_context},
         "run/context.txt: finished: without started:",
         {"run/context.txt"}},
        {"a counter frequency of 1 Hz",
         [](FolderFacts& f) { f.context->tsc_hz = 1; },
         {FindingKind::inconsistent_context},
         "run/context.txt: tsc_hz 1 is not a plausible counter frequency (10 MHz .. 100 GHz): "
         "this sweep's times are not shown",
         {"run/context.txt"}},
        {"an empty context.txt is not an interrupted sweep",
         [](FolderFacts& f) { f.context = RunContext{}; },
         {FindingKind::empty_context},
         "run/context.txt holds none of the keys kexbench writes (an empty file?)",
         {"run/context.txt"}},
        {"as many counts cut short as not: the tie goes to the larger run count",
         [](FolderFacts& f) {
             for (CountFile& count : f.counts)
                 if (count.parties % 2 == 0) count.runs = 512;
         },
         {FindingKind::cut_short, FindingKind::cut_short, FindingKind::cut_short,
          FindingKind::cut_short, FindingKind::cut_short, FindingKind::cut_short,
          FindingKind::cut_short, FindingKind::cut_short, FindingKind::cut_short},
         "run/4.txt holds 512 runs where the other counts hold 1000",
         {"run/4.txt"}},
        {"no context: a note, and the checks that need no times still run",
         [](FolderFacts& f) {
             f.context.reset();
             f.counts.pop_back();
         },
         {FindingKind::no_context, FindingKind::missing_counts},
         "run: no context.txt: times, and the checks for an interrupted or mixed sweep, are "
         "unavailable",
         {"run/context.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Finding> findings = expect_findings(whole_sweep(), c);
        if (findings.empty() || c.kinds.empty()) continue;
        EXPECT_EQ(findings.front().warning, c.kinds.front() != FindingKind::no_context);
    }
}

// A shorter sweep: counts 3, 10 and 20 of 100 runs, as its context says.
FolderFacts quick_sweep() {
    FolderFacts facts{"quick", RunContext{}, {}};
    facts.context->started = kStart;
    facts.context->finished = kStart + seconds(5);
    facts.context->counts = "3,10,20";
    facts.context->runs_per_count = 100;
    for (const unsigned n : {3u, 10u, 20u})
        facts.counts.push_back({n, facts.folder / (std::to_string(n) + ".txt"), 100,
                                FileTime(kStart + seconds(n / 5))});
    return facts;
}

// The files must hold what the context says was run: those counts, no others, with its runs;
// without the keys a context stands for the full sweep, as before them.
TEST(FolderChecks, AShorterSweepIsWholeWhenItsFilesHoldTheCountsAndRunsItsContextGives) {
    const std::vector<Case> cases{
        {"as its context says", [](FolderFacts&) {}, {}, "", {}},
        {"one count, one run",
         [](FolderFacts& f) {
             f.context->counts = "7";
             f.context->runs_per_count = 1;
             f.counts = {{7, "quick/7.txt", 1, FileTime(kStart)}};
         },
         {},
         "",
         {}},
        {"all counts of fewer runs, the counts recorded as absent: the full sweep's",
         [](FolderFacts& f) {
             f.context->counts.reset();
             f.counts.pop_back();
         },
         {FindingKind::missing_counts},
         "quick: no result files for party counts 4..9, 11..20 (4.txt, 5.txt, 6.txt, 7.txt, "
         "8.txt, 9.txt, 11.txt, 12.txt, 13.txt, 14.txt, 15.txt, 16.txt, 17.txt, 18.txt, 19.txt, "
         "20.txt), which quick/context.txt says the sweep ran",
         {"quick/4.txt", "quick/5.txt", "quick/6.txt", "quick/7.txt", "quick/8.txt", "quick/9.txt",
          "quick/11.txt", "quick/12.txt", "quick/13.txt", "quick/14.txt", "quick/15.txt",
          "quick/16.txt", "quick/17.txt", "quick/18.txt", "quick/19.txt", "quick/20.txt"}},
        {"a count it ran is missing",
         [](FolderFacts& f) { f.counts.erase(f.counts.begin() + 1); },
         {FindingKind::missing_counts},
         "quick: no result files for party count 10 (10.txt), which quick/context.txt says the "
         "sweep ran",
         {"quick/10.txt"}},
        {"a count it did not run, left from an earlier sweep",
         [](FolderFacts& f) {
             f.counts.insert(f.counts.begin() + 1, {5, "quick/5.txt", 1000, FileTime(kStart)});
         },
         {FindingKind::mixed_sweeps},
         "quick: 5.txt holds a party count that quick/context.txt says the sweep did not run "
         "(counts 3, 10, 20): left from another sweep",
         {"quick/5.txt"}},
        {"every count holds other runs than the context gives",
         [](FolderFacts& f) {
             for (CountFile& count : f.counts) count.runs = 1000;
         },
         {FindingKind::cut_short, FindingKind::cut_short, FindingKind::cut_short},
         "quick/3.txt holds 1000 runs where quick/context.txt says 100 (runs_per_count): cut "
         "short, or left from another sweep",
         {"quick/3.txt"}},
        {"a count cut short",
         [](FolderFacts& f) { f.counts.back().runs = 64; },
         {FindingKind::cut_short},
         "quick/20.txt holds 64 runs where quick/context.txt says 100",
         {"quick/20.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_findings(quick_sweep(), c);
    }

    // A sweep from before the keys whose counts all hold the same fewer runs reads as before.
    FolderFacts old = whole_sweep();
    for (CountFile& count : old.counts) count.runs = 100;
    EXPECT_TRUE(check_folder(old).empty());
}

TEST(FolderChecks, AContextTimeAfterTheCheckIsInconsistent) {
    const struct {
        const char* name;
        UtcSeconds now;
        std::vector<FindingKind> kinds;
    } cases[] = {
        {"checked long after", kFinish + seconds(86400), {}},
        {"checked in the second the sweep finished", kFinish, {}},
        // The kernel stamps files up to a few ms ahead of the coarse clock: a time one second
        // ahead of the check is within the slack.
        {"finished in the second after the check", kFinish - seconds(1), {}},
        {"finished two seconds after the check",
         kFinish - seconds(2),
         {FindingKind::inconsistent_context}},
        {"finished in the future", kFinish - seconds(60), {FindingKind::inconsistent_context}},
        {"started and finished in the future",
         kStart - seconds(60),
         {FindingKind::inconsistent_context, FindingKind::inconsistent_context}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FindingKind> kinds;
        for (const Finding& finding : check_folder(whole_sweep(), c.now))
            kinds.push_back(finding.kind);
        EXPECT_EQ(kinds, c.kinds);
    }
    const auto findings = check_folder(whole_sweep(), kStart - seconds(60));
    EXPECT_EQ(findings[0].message,
              "run/context.txt: started 2026-12-20T09:43:28Z lies in the future (now "
              "2026-12-20T09:42:28Z): the host's clock or the file is wrong, so the result files "
              "are not checked against its times");
}

// A sweep short enough to start and finish within one second is consistent.
TEST(FolderChecks, StartedAndFinishedInTheSameSecondIsConsistent) {
    FolderFacts facts = whole_sweep();
    facts.context->finished = kStart;
    for (CountFile& count : facts.counts) count.modified = FileTime(kStart);
    const std::vector<Finding> findings = check_folder(facts, kStart);
    EXPECT_TRUE(findings.empty()) << findings.front().message;
}

TEST(FolderChecks, TheCryptoBothSidesClaimMustMatchTheCodeTheyRan) {
    RunContext a;
    a.crypto = "libsodium 1.0.18";
    a.crypto_library = "/usr/lib/x86_64-linux-gnu/libsodium.so.23.3.0";
    a.crypto_library_sha256 = std::string(64, 'a');
    a.crypto_code = "sandy2x (AVX, chosen at run time)";
    const struct {
        const char* name;
        void (*change)(RunContext&);
        const char* message;  // nullptr: no finding
    } cases[] = {
        {"the same code", [](RunContext&) {}, nullptr},
        {"another library claimed, another file",
         [](RunContext& b) {
             b.crypto = "Monocypher 4.0.2";
             b.crypto_library_sha256 = std::string(64, 'b');
         },
         nullptr},
        {"another file under the same claim",
         [](RunContext& b) {
             b.crypto_library = "/opt/sodium/lib/libsodium.so.23";
             b.crypto_library_sha256 = std::string(64, 'b');
         },
         "both sides claim 'libsodium 1.0.18' but ran different library files: "
         "/usr/lib/x86_64-linux-gnu/libsodium.so.23.3.0 with SHA-256 aaaaaaaaaaaaaaaa... in "
         "a/context.txt, /opt/sodium/lib/libsodium.so.23 with SHA-256 bbbbbbbbbbbbbbbb... in "
         "b/context.txt: the change measured may be the build's, not the code's"},
        {"the portable code under the same claim",
         [](RunContext& b) {
             b.crypto_code = "ref10 (portable, chosen at run time: no AVX reported)";
         },
         "both sides claim 'libsodium 1.0.18' but ran different X25519 code: 'sandy2x (AVX, "
         "chosen at run time)' in a/context.txt, 'ref10 (portable, chosen at run time: no AVX "
         "reported)' in b/context.txt"},
        {"different claims, the same file",
         [](RunContext& b) { b.crypto = "Monocypher, version unknown (its files say '__git__')"; },
         "the sides claim different crypto ('libsodium 1.0.18' in a/context.txt, 'Monocypher, "
         "version unknown (its files say '__git__')' in b/context.txt) but ran the same library "
         "file (SHA-256 aaaaaaaaaaaaaaaa...)"},
        {"a digest that could not be taken",
         [](RunContext& b) { b.crypto_library_sha256 = "unavailable (cannot open x)"; }, nullptr},
        {"code linked into each program",
         [](RunContext& b) {
             b.crypto_library = "/home/u/kexbench (linked into the program)";
             b.crypto_library_sha256 = std::string(64, 'c');
         },
         nullptr},
        {"an older folder without the keys",
         [](RunContext& b) {
             b.crypto_library.reset();
             b.crypto_library_sha256.reset();
             b.crypto_code.reset();
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunContext b = a;
        c.change(b);
        const auto findings = check_contexts("a", a, "b", b);
        if (c.message == nullptr) {
            EXPECT_TRUE(findings.empty()) << findings.front().message;
            continue;
        }
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].message, c.message);
        EXPECT_TRUE(findings[0].warning);
        EXPECT_EQ(finding_kind_name(findings[0].kind), "context_differs");
    }
}

TEST(FolderChecks, ComparedHostsMustMatchInFrequencyAndCpuButNotInBackend) {
    RunContext a;
    a.tsc_hz = 2'600'000'000;
    a.cpu = "AMD EPYC 7B13";
    a.crypto = "libsodium 1.0.18";
    RunContext b = a;
    b.crypto = "Monocypher 4.0.2";
    b.tsc_hz = 2'620'000'000;  // 0.77 %: the same host measured twice
    EXPECT_TRUE(check_contexts("a", a, "b", b).empty());
    EXPECT_TRUE(check_contexts("a", a, "b", std::nullopt).empty());

    b.tsc_hz = 2'640'000'000;  // 1.5 %
    b.cpu = "Intel Xeon";
    const auto findings = check_contexts("a", a, "b", b);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].message,
              "counter frequency differs: 2.6000 GHz in a/context.txt, 2.6400 GHz in "
              "b/context.txt: their cycle counts are not comparable");
    EXPECT_NE(findings[1].message.find("CPU model differs: 'AMD EPYC 7B13' in a/context.txt, "
                                       "'Intel Xeon' in b/context.txt"),
              std::string::npos);
    for (const Finding& finding : findings) EXPECT_TRUE(finding.warning);

    // A slower counter on B is as foreign as a faster one.
    b = a;
    b.tsc_hz = 2'560'000'000;  // -1.5 %
    const auto slower = check_contexts("a", a, "b", b);
    ASSERT_EQ(slower.size(), 1u);
    EXPECT_EQ(slower[0].message,
              "counter frequency differs: 2.6000 GHz in a/context.txt, 2.5600 GHz in "
              "b/context.txt: their cycle counts are not comparable");
    b.tsc_hz = 2'580'000'000;  // -0.77 %
    EXPECT_TRUE(check_contexts("a", a, "b", b).empty());

    // The same model with other features (a hypervisor hiding AVX-512, say); features unknown on
    // one side (an older folder) tell nothing.
    b = a;
    a.cpu_features = "adx,avx,avx2,avx512f,bmi2";
    b.cpu_features = "adx,avx,avx2,bmi2";
    const auto features = check_contexts("a", a, "b", b);
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0].message,
              "CPU features differ: 'adx,avx,avx2,avx512f,bmi2' in a/context.txt, "
              "'adx,avx,avx2,bmi2' in b/context.txt: these sweeps ran on different machines");
    b.cpu_features.reset();
    EXPECT_TRUE(check_contexts("a", a, "b", b).empty());

    b = a;
    b.tsc_hz = 0;  // unmeasured: nothing to compare
    EXPECT_TRUE(check_contexts("a", a, "b", b).empty());
}

// A set of three sweeps, each with a span given as minutes from kStart (no end: interrupted).
FolderFacts timed_sweep(const char* folder, int start, std::optional<int> finish) {
    FolderFacts facts{folder, RunContext{}, {}};
    facts.context->started = kStart + std::chrono::minutes(start);
    if (finish) facts.context->finished = kStart + std::chrono::minutes(*finish);
    return facts;
}

TEST(FolderChecks, SweepsOfASetThatRanAtTheSameTime) {
    struct SetCase {
        const char* name;
        std::vector<FolderFacts> sweeps;
        std::vector<std::string> files;  // of the one overlap finding; none for no finding
    };
    const std::vector<SetCase> cases{
        {"one after another, the next starting in the second the last finished",
         {timed_sweep("a/1", 0, 5), timed_sweep("a/2", 5, 10), timed_sweep("a/3", 10, 15)},
         {}},
        {"two of three side by side",
         {timed_sweep("a/1", 0, 5), timed_sweep("a/2", 6, 11), timed_sweep("a/3", 1, 6)},
         {"a/1/context.txt", "a/3/context.txt"}},
        {"one within another's span",
         {timed_sweep("a/1", 0, 15), timed_sweep("a/2", 5, 6)},
         {"a/1/context.txt", "a/2/context.txt"}},
        {"a sweep that starts after its end is left to its own warning",
         {timed_sweep("a/1", 0, 5), timed_sweep("a/2", 4, 1)},
         {}},
        {"an interrupted sweep is left to its own warning",
         {timed_sweep("a/1", 0, 5), timed_sweep("a/2", 2, std::nullopt), timed_sweep("a/3", 5, 10)},
         {}},
        {"a sweep without context",
         {timed_sweep("a/1", 0, 5), FolderFacts{"a/2", std::nullopt, {}}},
         {}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Finding> findings = check_overlaps("a", c.sweeps);
        if (c.files.empty()) {
            EXPECT_TRUE(findings.empty()) << findings.front().message;
            continue;
        }
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].kind, FindingKind::overlapping_sweeps);
        EXPECT_TRUE(findings[0].warning);
        std::vector<std::string> files;
        for (const auto& file : findings[0].files) files.push_back(file.string());
        EXPECT_EQ(files, c.files);
    }
    const std::vector<FolderFacts> all_three{timed_sweep("a/1", 0, 5), timed_sweep("a/2", 1, 6),
                                             timed_sweep("a/3", 2, 7)};
    EXPECT_EQ(check_overlaps("a", all_three).at(0).message,
              "sweeps of set a ran at the same time (a/1, a/2, a/3 overlap): their spread "
              "understates the variation between sweeps run at different times, so intervals "
              "may be too narrow; run a set's sweeps one after another, as scripts/compare.sh "
              "does");
}

TEST(FileTimes, ModificationTimeToTheNanosecond) {
    const testing::TempDir dir;
    dir.write("3.txt", "1,");
    dir.write("12.txt", "1,");
    const auto set = [&](const char* name, std::chrono::nanoseconds since_epoch) {
        const auto whole = std::chrono::floor<seconds>(since_epoch);
        const timespec times[2] = {{whole.count(), (since_epoch - whole).count()},
                                   {whole.count(), (since_epoch - whole).count()}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / name).c_str(), times, 0), 0);
    };
    set("3.txt", seconds(1797759808) + milliseconds(250));
    set("12.txt", seconds(1797759700));
    EXPECT_EQ(modification_time(dir.path() / "3.txt"),
              FileTime(seconds(1797759808) + milliseconds(250)));
    EXPECT_EQ(modification_time(dir.path() / "12.txt"), FileTime(seconds(1797759700)));
    EXPECT_THROW(modification_time(dir.path() / "missing"), InputError);
}

}  // namespace
}  // namespace kexbench::report
