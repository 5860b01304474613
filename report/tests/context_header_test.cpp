/*
 * Checks context_header() against the exact text expected, using contexts built in memory instead
 * of folders and the program itself. sweep() makes one finished sweep, and three_vs_three() builds
 * two sides of three from it and lets a test change single values. The sides then go to
 * context_header(), whose second argument selects markdown. What is tested is mostly how values
 * are merged: once if all sweeps agree, per side if each side agrees within itself, and otherwise
 * per sweep.
 */
#include "output/context_header.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kexbench::report {
namespace {

// A finished sweep of a set: the n-th of its side, started n * 10 minutes after 10:00.
RunContext sweep(int n) {
    // Fields not set here, such as cpu, kernel and flags, stay without a value and get no line in
    // the header.
    RunContext c;
    c.crypto = "libsodium 1.0.18";
    c.cpus = "13";
    c.tsc_hz = 2596121346;
    // Only 1 to 5 make a valid two-digit minute. Each sweep lasts 45 seconds, so those of one side
    // never overlap.
    const std::string minute = std::to_string(10 * n);
    c.started = parse_utc_time("2026-12-20T10:" + minute + ":00Z");
    c.finished = parse_utc_time("2026-12-20T10:" + minute + ":45Z");
    return c;
}

// Sides A and B of three sweeps each, the same host and build, as `edit` then changes them.
std::vector<ContextSide> three_vs_three(const std::function<void(char, int, RunContext&)>& edit) {
    std::vector<ContextSide> sides{{"A", {}}, {"B", {}}};
    for (ContextSide& side : sides)
        for (int n = 1; n <= 3; ++n) {
            RunContext c = sweep(n);
            // `edit` sees every sweep before it is stored, told apart by the side's letter and the
            // number from 1 to 3, and may change any field.
            edit(side.name[0], n, c);
            // Labels such as "A/1" are what the header prints when it has to list sweeps one by
            // one.
            side.sweeps.push_back({side.name + "/" + std::to_string(n), c});
        }
    return sides;
}

// The span runs from the first start, 10:10:00 for n = 1, to the last finish, 10:30:45 for n = 3.
// Shared by the cases whose `edit` leaves the times alone.
constexpr const char* kSpans =
    "started .. finished:\n"
    "  A: 2026-12-20T10:10:00Z .. 10:30:45Z (3 sweeps)\n"
    "  B: 2026-12-20T10:10:00Z .. 10:30:45Z (3 sweeps)\n";

TEST(ContextHeader, OneSweepShowsItsLinesAsTheFileHasThem) {
    // A single sweep is not summarised: tsc_hz stays the full number instead of GHz, and start and
    // finish keep a line each with the full date.
    const RunContext one = sweep(1);
    EXPECT_EQ(context_header({{"", {{"a", one}}}}, false),
              "crypto: libsodium 1.0.18\ncpus: 13\ntsc_hz: 2596121346\n"
              "started: 2026-12-20T10:10:00Z\nfinished: 2026-12-20T10:10:45Z\n");
    EXPECT_EQ(context_header({{"", {{"a", std::nullopt}}}}, false),
              "context: none (no context.txt)\n");
}

TEST(ContextHeader, ThreeAgainstThreeSaysEachValueOnceWhereThatStaysExact) {
    struct Case {
        const char* name;
        std::function<void(char, int, RunContext&)> edit;
        std::string expected;
    };
    // In the case for 0.1 % overall, one sweep at 2.598 and five at 2.596 GHz have a mean of
    // 2.5963; the 0.002 between them is 0.077 % of that, shown as 0.08.
    const std::vector<Case> cases{
        {"all equal but the times", [](char, int, RunContext&) {},
         std::string("crypto: libsodium 1.0.18\ncpus: 13\ntsc: 2.5961 GHz\n") + kSpans},
        {"differing between the sides only",
         [](char side, int, RunContext& c) {
             if (side == 'B') c.cpus = "14";
         },
         std::string("crypto: libsodium 1.0.18\ncpus: A 13, B 14\ntsc: 2.5961 GHz\n") + kSpans},
        {"a value with a comma goes on a line per side",
         [](char side, int, RunContext& c) {
             // On one line this would read "A 13, B 0,14", where the comma in the value looks like
             // the one between the sides.
             if (side == 'B') c.cpus = "0,14";
         },
         std::string("crypto: libsodium 1.0.18\ncpus:\n  A: 13\n  B: 0,14\ntsc: 2.5961 GHz\n") +
             kSpans},
        {"differing within a side",
         [](char side, int n, RunContext& c) {
             // One differing sweep is enough for all six to be listed, those that agree included.
             if (side == 'B' && n == 2) c.cpus = "14";
         },
         std::string("crypto: libsodium 1.0.18\ncpus:\n  A/1: 13\n  A/2: 13\n  A/3: 13\n"
                     "  B/1: 13\n  B/2: 14\n  B/3: 13\ntsc: 2.5961 GHz\n") +
             kSpans},
        {"tsc within 0.1 % overall: the mean, and the spread rounded up",
         [](char side, int n, RunContext& c) {
             // 2.596e9 .. 2.598e9: a spread of 0.077 %
             c.tsc_hz = side == 'A' && n == 1 ? 2'598'000'000 : 2'596'000'000;
         },
         std::string("crypto: libsodium 1.0.18\ncpus: 13\n"
                     "tsc: 2.5963 GHz (6 sweeps within 0.08 %)\n") +
             kSpans},
        {"tsc within 0.1 % in each side, beyond it between them",
         [](char side, int n, RunContext& c) {
             // Side A's values are 1 Hz apart. So small a spread is rounded up to 0.01 %, as "all
             // equal" is kept for identical values like those of side B.
             c.tsc_hz = side == 'A' ? 2'596'000'000 + n : 2'700'000'000;
         },
         std::string("crypto: libsodium 1.0.18\ncpus: 13\n"
                     "tsc: A 2.5960 GHz (3 sweeps within 0.01 %), B 2.7000 GHz (3 sweeps all "
                     "equal)\n") +
             kSpans},
        {"tsc beyond 0.1 % within a side: every sweep's",
         [](char side, int n, RunContext& c) {
             // 2.596e9 and 2.599e9: 0.116 % apart
             if (side == 'B' && n == 3) c.tsc_hz = 2'599'000'000;
             if (side == 'A' || n < 3) c.tsc_hz = 2'596'000'000;
         },
         std::string("crypto: libsodium 1.0.18\ncpus: 13\ntsc:\n  A/1: 2.5960 GHz\n"
                     "  A/2: 2.5960 GHz\n  A/3: 2.5960 GHz\n  B/1: 2.5960 GHz\n"
                     "  B/2: 2.5960 GHz\n  B/3: 2.5990 GHz\n") +
             kSpans},
        {"a missing finished line, and a finish on the next day",
         [](char side, int n, RunContext& c) {
             // The second sweep loses its finish, yet A's span still ends at 10:30:45, because the
             // third one has its own.
             if (side == 'A' && n == 2) c.finished.reset();
             // The finish is on another day than the start, so it is printed with its date.
             if (side == 'B' && n == 3) c.finished = parse_utc_time("2026-12-21T00:05:00Z");
         },
         "crypto: libsodium 1.0.18\ncpus: 13\ntsc: 2.5961 GHz\nstarted .. finished:\n"
         "  A: 2026-12-20T10:10:00Z .. 10:30:45Z (3 sweeps; interrupted, no finished line: "
         "A/2)\n"
         "  B: 2026-12-20T10:10:00Z .. 2026-12-21T00:05:00Z (3 sweeps)\n"},
        {"tsc unknown on one side",
         [](char side, int, RunContext& c) {
             // A frequency of 0 counts as unknown for this side only; A keeps its figure.
             if (side == 'B') c.tsc_hz = 0;
         },
         std::string("crypto: libsodium 1.0.18\ncpus: 13\n"
                     "tsc: A 2.5961 GHz (3 sweeps all equal), B unknown (tsc_hz 0)\n") +
             kSpans},
    };
    for (const Case& c : cases) {
        const std::string header = context_header(three_vs_three(c.edit), false);
        EXPECT_EQ(header, c.expected) << c.name;
        // Walks the header line by line, relying on the line end after the last line to stop.
        // Lengths are in bytes, which equal columns here as the texts are plain ASCII.
        for (std::size_t start = 0, end; start < header.size(); start = end + 1) {
            end = header.find('\n', start);
            EXPECT_LE(end - start, 100u) << c.name << ": " << header.substr(start, end - start);
        }
    }
}

TEST(ContextHeader, ASingleSetSpansItsSweepsAndNamesThoseWithoutContext) {
    RunContext other = sweep(2);
    other.crypto = "Monocypher 4.0.2";
    RunContext unfinished = sweep(3);
    unfinished.finished.reset();
    // The side's name is empty, so the span fits on one line without a letter. It ends with sweep
    // 2, since 3 has no finish. Sweep 4 has no context: it is left out of the count of 3, does not
    // keep cpus from being shared, and is named on a line of its own.
    const std::string header = context_header(
        {{"", {{"1", sweep(1)}, {"2", other}, {"3", unfinished}, {"4", std::nullopt}}}}, false);
    EXPECT_EQ(header,
              "crypto:\n  1: libsodium 1.0.18\n  2: Monocypher 4.0.2\n  3: libsodium 1.0.18\n"
              "cpus: 13\ntsc: 2.5961 GHz\n"
              "started .. finished: 2026-12-20T10:10:00Z .. 10:20:45Z (3 sweeps; interrupted, "
              "no finished line: 3)\n"
              "context: none (no context.txt) for 4\n");
    RunContext without_cpus = sweep(2);
    without_cpus.cpus.reset();  // a value only some sweeps have is not shared
    EXPECT_NE(context_header({{"", {{"1", sweep(1)}, {"2", without_cpus}}}}, false)
                  .find("cpus:\n  1: 13\n"),
              std::string::npos);
}

TEST(ContextHeader, OneSweepAgainstAnotherAndMarkdown) {
    RunContext b = sweep(1);
    b.crypto = "Monocypher 4.0.2";
    b.tsc_hz = 2'700'000'000;
    // With one sweep a side, the label is just the side's letter, and the frequencies come without
    // a note on their spread.
    const std::vector<ContextSide> sides{{"A", {{"A", sweep(1)}}}, {"B", {{"B", b}}}};
    EXPECT_EQ(context_header(sides, false),
              "crypto: A libsodium 1.0.18, B Monocypher 4.0.2\ncpus: 13\n"
              "tsc: A 2.5961 GHz, B 2.7000 GHz\nstarted .. finished:\n"
              "  A: 2026-12-20T10:10:00Z .. 10:10:45Z (1 sweep)\n"
              "  B: 2026-12-20T10:10:00Z .. 10:10:45Z (1 sweep)\n");
    // The same text as a list, with each side's span as a nested item.
    EXPECT_EQ(context_header(sides, true),
              "- crypto: A libsodium 1.0.18, B Monocypher 4.0.2\n- cpus: 13\n"
              "- tsc: A 2.5961 GHz, B 2.7000 GHz\n- started .. finished:\n"
              "  - A: 2026-12-20T10:10:00Z .. 10:10:45Z (1 sweep)\n"
              "  - B: 2026-12-20T10:10:00Z .. 10:10:45Z (1 sweep)\n");
}

// kexbench's own flags line runs past 100 columns with some backends: it wraps at a space, the
// rest aligned under the value.
TEST(ContextHeader, ALongValueWrapsWithinOneHundredColumns) {
    RunContext one;
    one.flags =
        "Release, -mavx2 (AVX on, AVX2 on in kexbench's own code; Monocypher keeps the flags it "
        "was built with)";
    one.cpu = "AMD EPYC 7B13";
    const std::string header = context_header({{"", {{"a", one}}}}, false);
    // The second line is indented by 7 spaces, the width of "flags: ".
    EXPECT_EQ(header,
              "flags: Release, -mavx2 (AVX on, AVX2 on in kexbench's own code; Monocypher keeps "
              "the flags it was\n"
              "       built with)\ncpu: AMD EPYC 7B13\n");
    // Markdown wraps by itself: one item.
    EXPECT_EQ(context_header({{"", {{"a", one}}}}, true).find("\n       "), std::string::npos);
    // A word longer than a line stays whole.
    one.flags = std::string(120, 'x');
    // 128 is the 7 characters of "flags: ", the 120 of the word and the line end.
    EXPECT_EQ(context_header({{"", {{"a", one}}}}, false).substr(0, 128),
              "flags: " + std::string(120, 'x') + '\n');
}

TEST(ContextHeader, ALongValueDifferingBetweenSidesGetsALinePerSide) {
    RunContext a = sweep(1), b = sweep(1);
    // Together on one line the two values would need 114 columns: 8 for "kernel: ", 52 for each
    // side with its letter and 2 for the comma and space. That is over 100, so each side gets a
    // line although neither value contains a comma.
    a.kernel = std::string(50, 'a');
    b.kernel = std::string(50, 'b');
    const std::string header = context_header({{"A", {{"A", a}}}, {"B", {{"B", b}}}}, false);
    EXPECT_NE(header.find("kernel:\n  A: " + *a.kernel + "\n  B: " + *b.kernel + "\n"),
              std::string::npos)
        << header;
}

}  // namespace
}  // namespace kexbench::report
