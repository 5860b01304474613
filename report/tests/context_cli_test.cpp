// What context.txt brings as a user meets it: warnings on standard error and in JSON, --strict,
// the context header, times next to cycles and the chart's labels; from small fixture folders
// whose file times are set like a real sweep's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::run_program;
using testing::TempDir;

// Must stay the same instant as the started: line of kContext, because the helpers set file times
// as offsets from it. If the two drift apart, the files fall outside the sweep and whole sweeps
// begin to draw warnings.
constexpr std::int64_t kStarted = 1734687808;  // 2024-12-20T09:43:28Z: before any day the tests run
// Has no finished: line, so on its own it describes an interrupted sweep; append kFinished for a
// whole one. Tests edit copies by searching for "2000000000", "libsodium 1.0.18" and "Test CPU
// 9000" and replacing a fixed number of characters, so a change to these values must be carried
// into those edits.
constexpr const char* kContext =
    "kexbench: 0.1.0\ncrypto: libsodium 1.0.18\ncpu: Test CPU 9000\ntsc_invariant: yes\n"
    "tsc_hz: 2000000000\nstarted: 2024-12-20T09:43:28Z\n";
// 300 seconds after kStarted, which leaves room for the last file of write_sweep() at 180 seconds.
constexpr const char* kFinished = "finished: 2024-12-20T09:48:28Z\n";

// Sets access and modification time to the same whole second. It returns void because ASSERT_EQ
// needs that; a failure leaves this helper but not its caller, which carries on with the test
// already marked failed.
void set_modified(const std::filesystem::path& file, std::int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// A whole sweep of 5 runs per count, each file written during the sweep: N = 3 costs 9000
// cycles a run, so at 2 GHz one key operation takes 500 ns.
void write_sweep(const TempDir& dir, const std::string& name, const std::string& context,
                 unsigned last = 20, std::size_t runs = 5) {
    // Run i of count n costs 1000 * n * n + i cycles, so N = 3 holds 9000 to 9004. The small step
    // keeps the runs distinct and makes the median easy to predict: 9002.
    for (unsigned n = 3; n <= last; ++n) {
        std::string values;
        for (std::size_t i = 0; i < runs; ++i) values += std::to_string(1000 * n * n + i) + ',';
        const auto file = dir.write(name + "/" + std::to_string(n) + ".txt", values);
        // Ten seconds per count: 3.txt is stamped 10 seconds after the start and 20.txt 180
        // seconds after it, both inside the 300 seconds of a whole sweep.
        set_modified(file, kStarted + 10 * (n - 2));
    }
    // An empty string means no context.txt at all. A test that wants a file without content passes
    // "\n" instead.
    if (!context.empty()) dir.write(name + "/context.txt", context);
}

// The sweep that follows write_sweep()'s: it starts in the second that one finishes.
void write_next_sweep(const TempDir& dir, const std::string& name) {
    // kContext holds the start time once, so the replacement moves just the started: line to
    // 09:48:28, and the appended line ends the sweep five minutes later.
    std::string context = kContext;
    const std::string started = "09:43:28Z";
    context.replace(context.find(started), started.size(), "09:48:28Z");
    write_sweep(dir, name, context + "finished: 2024-12-20T09:53:28Z\n");
    // write_sweep() has just stamped the files with the first sweep's times, so this must come
    // after it. The new times run from 310 to 480 seconds after kStarted, inside this sweep's 300
    // to 600; without the shift the files would seem to come from before it began.
    for (unsigned n = 3; n <= 20; ++n)
        set_modified(dir.path() / name / (std::to_string(n) + ".txt"),
                     kStarted + 300 + 10 * (n - 2));
}

// `context` with its tsc_hz value replaced.
std::string with_frequency(const std::string& context, const std::string& hz) {
    // The context must contain "2000000000"; its ten digits are skipped and `hz`, of any length,
    // is put in their place. There is no check for a context without it.
    const std::size_t at = context.find("2000000000");
    return context.substr(0, at) + hz + context.substr(at + 10);
}

// A folder state and the warnings it must cause. An empty `kinds` means more than no JSON
// warnings: standard error must stay empty and --strict must pass.
struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;  // fills folder "s" (and "t" to compare)
    bool compare;
    std::vector<std::string> kinds;  // of the JSON warnings, in order
    std::string message;             // on stderr
};

// Builds each case in a fresh folder and runs the binary on it three times, for JSON, for text and
// with --strict, so that the same finding is seen through each way of reporting it.
TEST(FolderWarnings, EachOnStandardErrorAndInJsonAndFatalWithStrict) {
    const std::string whole = std::string(kContext) + kFinished;
    const std::vector<Case> cases{
        {"whole sweep", [&](const TempDir& d) { write_sweep(d, "s", whole); }, false, {}, ""},
        {"interrupted",
         [&](const TempDir& d) { write_sweep(d, "s", kContext); },
         false,
         {"interrupted"},
         "s/context.txt has no finished: line"},
        {"mixed by file times",
         [&](const TempDir& d) {
             // The twelve files from 9.txt on are moved to an hour before the start, as if left
             // over from an earlier sweep, while 3.txt to 8.txt keep their times. The message must
             // list just the twelve.
             write_sweep(d, "s", whole);
             for (unsigned n = 9; n <= 20; ++n)
                 set_modified(d.path() / "s" / (std::to_string(n) + ".txt"), kStarted - 3600);
         },
         false,
         {"mixed_sweeps"},
         "s: 9.txt, 10.txt, 11.txt, 12.txt, 13.txt, 14.txt, 15.txt, 16.txt, 17.txt, 18.txt, "
         "19.txt, 20.txt written outside the sweep"},
        {"missing counts",
         [&](const TempDir& d) { write_sweep(d, "s", whole, 7); },
         false,
         {"missing_counts"},
         "s: no result files for party counts 8..20"},
        {"cut short",
         [&](const TempDir& d) {
             // Writing 5.txt again gives it the current time, so it is set back to the 30 seconds
             // that write_sweep() uses for N = 5. Otherwise the file would also count as written
             // outside the sweep and add a second warning.
             write_sweep(d, "s", whole);
             d.write("s/5.txt", "25000,25001,");
             set_modified(d.path() / "s/5.txt", kStarted + 30);
         },
         false,
         {"cut_short"},
         "s/5.txt holds 2 runs where the other counts hold 5"},
        {"unlike hosts",
         [&](const TempDir& d) {
             // Two things differ here, the counter frequency and the crypto library, yet one
             // warning is expected: comparing libraries is a normal use, comparing hosts is not.
             write_sweep(d, "s", whole);
             std::string other = whole;
             other.replace(other.find("2000000000"), 10, "2100000000");
             other.replace(other.find("libsodium 1.0.18"), 16, "Monocypher 4.0.2");
             write_sweep(d, "t", other);
         },
         true,
         {"context_differs"},
         "counter frequency differs: 2.0000 GHz in "},
        {"a set whose sweeps ran side by side",
         [&](const TempDir& d) {
             // The three sweeps share one context and so the same start and finish, which makes
             // them overlap completely.
             for (const char* sweep : {"s/1", "s/2", "s/3"}) write_sweep(d, sweep, whole);
         },
         false,
         {"overlapping_sweeps"},
         "/s/3 overlap): their spread understates the variation between sweeps"},
        {"a set whose second sweep ran on another host",
         [&](const TempDir& d) {
             // The second sweep starts as the first finishes, so no overlap is reported and the
             // changed CPU model is the one thing left to warn about. Rewriting context.txt leaves
             // the times of the result files as they were.
             write_sweep(d, "s/1", whole);
             write_next_sweep(d, "s/2");
             const auto context = d.path() / "s/2/context.txt";
             std::string moved = testing::slurp(context);
             moved.replace(moved.find("Test CPU 9000"), 13, "Other CPU 100");
             d.write("s/2/context.txt", moved);
         },
         false,
         {"context_differs"},
         "CPU model differs: 'Test CPU 9000' in "},
        {"the same sweep on both sides, by another path",
         [&](const TempDir& d) {
             // The folder names differ but lead to the same files, so comparing the path text
             // alone would miss that the sweep is compared with itself.
             write_sweep(d, "s", whole);
             std::filesystem::create_directory_symlink(d.path() / "s", d.path() / "t");
         },
         true,
         {"shared_sweeps"},
         "the same sweep is on both sides ("},
        {"a set against one of its own sweeps",
         [&](const TempDir& d) {
             // Only one of the set's two sweeps is shared, through a link. That is enough for a
             // warning, which must name s/2.
             write_sweep(d, "s/1", whole);
             write_next_sweep(d, "s/2");
             std::filesystem::create_directory_symlink(d.path() / "s/2", d.path() / "t");
         },
         true,
         {"shared_sweeps"},
         "/s/2 is "},
        {"a counter frequency of 1 Hz",
         [&](const TempDir& d) { write_sweep(d, "s", with_frequency(whole, "1")); },
         false,
         {"inconsistent_context"},
         "s/context.txt: tsc_hz 1 is not a plausible counter frequency"},
        {"an empty context.txt",
         [&](const TempDir& d) { write_sweep(d, "s", "\n"); },
         false,
         {"empty_context"},
         "s/context.txt holds none of the keys kexbench writes"},
        {"sides that ran side by side, each set's sweeps one after another",
         [&](const TempDir& d) {
             // s/1 and t/1 ran at the same time, as did s/2 and t/2, but within each side the
             // sweeps follow one another. Overlap counts against sweeps of one set, not across the
             // sides, so no warning is due.
             for (const std::string side : {"s", "t"}) {
                 write_sweep(d, side + "/1", whole);
                 write_next_sweep(d, side + "/2");
             }
         },
         true,
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        c.make(dir);
        std::vector<std::string> folders{(dir.path() / "s").string()};
        if (c.compare) folders.push_back((dir.path() / "t").string());
        // Inserts at the front twice, folders first and then the binary, which yields the order
        // binary, folders, options.
        const auto run = [&](std::vector<std::string> options) {
            options.insert(options.begin(), folders.begin(), folders.end());
            options.insert(options.begin(), KEXBENCH_REPORT_BINARY);
            return run_program(options);
        };

        // Without --strict a warning does not change the exit status, so the run must succeed and
        // list its warnings in the document.
        const auto json = run({"--format", "json"});
        ASSERT_EQ(json.status, 0) << json.err;
        std::vector<std::string> kinds;
        const auto document = nlohmann::json::parse(json.out);
        for (const auto& warning : document["warnings"]) {
            kinds.push_back(warning["kind"]);
            EXPECT_EQ(warning["severity"], "warning");
            EXPECT_FALSE(warning["files"].empty());
        }
        // Compares the whole list, so an extra warning, a lost one or a changed order fails the
        // case.
        EXPECT_EQ(kinds, c.kinds);

        const auto text = run({});
        EXPECT_EQ(text.status, 0);
        // Asks for a chart as well, so that the check at the end of the loop can show that a
        // refused run leaves no file behind.
        const auto strict = run({"--strict", "--svg", (dir.path() / "chart.svg").string()});
        // Cases without warnings end here; their empty message would be found in any text and
        // prove nothing.
        if (c.kinds.empty()) {
            EXPECT_EQ(text.err, "");
            EXPECT_EQ(strict.status, 0) << strict.err;
            continue;
        }
        EXPECT_NE(text.err.find("kexbench-report: warning: "), std::string::npos) << text.err;
        EXPECT_NE(text.err.find(c.message), std::string::npos) << text.err;
        EXPECT_EQ(strict.status, 1);
        EXPECT_NE(strict.err.find("kexbench-report: error: "), std::string::npos) << strict.err;
        EXPECT_NE(strict.err.find("with --strict"), std::string::npos) << strict.err;
        EXPECT_EQ(strict.out, "") << "a failed run printed a report";
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "chart.svg")) << "nor wrote a chart";
    }
}

TEST(FolderWarnings, AFolderWithoutContextIsReadWithANoteThatStrictAccepts) {
    const TempDir dir;
    write_sweep(dir, "s", "");
    const std::string folder = (dir.path() / "s").string();
    const auto result = run_program({KEXBENCH_REPORT_BINARY, folder, "--strict"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Compares all of standard error, not a part of it: the note must be the one line printed,
    // with no warning beside it.
    EXPECT_EQ(result.err, "kexbench-report: note: " + folder +
                              ": no context.txt: times, and the checks for an interrupted or "
                              "mixed sweep, are unavailable\n");
    EXPECT_NE(result.out.find("context: none (no context.txt)"), std::string::npos);
    EXPECT_NE(result.out.find("unit: cycles"), std::string::npos);
    // Times asked for by name cannot be given without a frequency. The run must fail and say why,
    // where the default choice of unit falls back to cycles.
    const auto time = run_program({KEXBENCH_REPORT_BINARY, folder, "--unit", "time"});
    EXPECT_EQ(time.status, 1);
    EXPECT_NE(time.err.find(folder + ": cannot show times: the counter frequency is unknown"),
              std::string::npos)
        << time.err;
}

// A shorter sweep's folder: counts 3, 10 and 20, 4 runs each, as kexbench --counts 3,10,20
// --runs 4 writes it; `recorded` is what its context says it ran.
void write_quick_sweep(const TempDir& dir, const std::string& name, const std::string& recorded) {
    // Integer division spaces the files 0, 2 and 4 seconds after the start (3 / 5, 10 / 5, 20 /
    // 5), so all three lie within the sweep.
    for (const unsigned n : {3u, 10u, 20u}) {
        std::string values;
        for (std::size_t i = 0; i < 4; ++i) values += std::to_string(1000 * n * n + i) + ',';
        set_modified(dir.write(name + "/" + std::to_string(n) + ".txt", values), kStarted + n / 5);
    }
    // `recorded` goes between the other keys and the finished: line, so it must be whole lines,
    // each with its line end. An empty string leaves out both keys, as in a folder from before
    // they existed.
    dir.write(name + "/context.txt", std::string(kContext) + recorded + kFinished);
}

TEST(ShorterSweeps, AreReadAsWholeOnesAndTheHeaderSaysWhatTheyHold) {
    const TempDir dir;
    write_quick_sweep(dir, "q", "counts: 3,10,20\nruns_per_count: 4\n");
    const std::string folder = (dir.path() / "q").string();
    // With --strict any warning would be fatal. Status 0 therefore shows that the fifteen absent
    // counts are accepted, because the context says they were not run.
    const auto text = run_program({KEXBENCH_REPORT_BINARY, folder, "--strict"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    EXPECT_NE(text.out.find("\ncounts: 3, 10, 20 of 3..20, 4 runs each\n"), std::string::npos)
        << text.out;
    // The key's own name must not appear: its value is already part of the counts line, and a
    // second line would repeat it.
    EXPECT_EQ(text.out.find("runs_per_count"), std::string::npos) << text.out;
    // The padding is part of each pattern, which ties the numbers to the count and runs columns of
    // a table row and keeps them from matching elsewhere in the report.
    for (const char* row : {"\n      3     4 ", "\n     10     4 ", "\n     20     4 "})
        EXPECT_NE(text.out.find(row), std::string::npos) << row << " in\n" << text.out;

    const auto json = run_program({KEXBENCH_REPORT_BINARY, folder, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto context = nlohmann::json::parse(json.out)["context"][0]["context"];
    // In JSON the counts stay the text of the context file, while the runs per count become a
    // number.
    EXPECT_EQ(context["counts"], "3,10,20");
    EXPECT_EQ(context["runs_per_count"], 4);

    // Two such sweeps compared: one line for both.
    write_quick_sweep(dir, "r", "counts: 3,10,20\nruns_per_count: 4\n");
    const auto both =
        run_program({KEXBENCH_REPORT_BINARY, folder, (dir.path() / "r").string(), "--strict"});
    ASSERT_EQ(both.status, 0) << both.err;
    // Both sides hold the same counts and runs, so the line carries no A or B.
    EXPECT_NE(both.out.find("\ncounts: 3, 10, 20 of 3..20, 4 runs each\n"), std::string::npos)
        << both.out;
}

// Files that do not hold what the context says was run are warned about (fatal with --strict);
// a folder from before the keys is read as before, as the full sweep it ran.
TEST(ShorterSweeps, WhoseFilesDifferFromTheirContextAreWarnedAboutAndOldOnesReadAsBefore) {
    const TempDir dir;
    // The files hold counts 3, 10 and 20 with 4 runs each. This context leaves out 20 and claims 5
    // runs, so both kinds of mismatch must show up in one run.
    write_quick_sweep(dir, "q", "counts: 3,10\nruns_per_count: 5\n");
    const std::string folder = (dir.path() / "q").string();
    const auto strict = run_program({KEXBENCH_REPORT_BINARY, folder, "--strict"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find("error: " + folder + ": 20.txt holds a party count that " + folder +
                              "/context.txt says the sweep did not run (counts 3, 10)"),
              std::string::npos)
        << strict.err;
    EXPECT_NE(strict.err.find("error: " + folder + "/3.txt holds 4 runs where " + folder +
                              "/context.txt says 5 (runs_per_count)"),
              std::string::npos)
        << strict.err;

    // A full sweep whose context has neither key: it must pass --strict in silence, and the header
    // must not make up a counts line.
    write_sweep(dir, "old", std::string(kContext) + kFinished);
    const auto old =
        run_program({KEXBENCH_REPORT_BINARY, (dir.path() / "old").string(), "--strict"});
    EXPECT_EQ(old.status, 0) << old.err;
    EXPECT_EQ(old.err, "");
    EXPECT_EQ(old.out.find("\ncounts:"), std::string::npos) << old.out;
    // The same three counts with nothing recorded are measured against the full range 3..20, so
    // the gaps 4..9 and 11..19 are reported. Without --strict this is a warning and the status
    // stays 0.
    write_quick_sweep(dir, "old_quick", "");
    const auto old_quick =
        run_program({KEXBENCH_REPORT_BINARY, (dir.path() / "old_quick").string()});
    EXPECT_EQ(old_quick.status, 0) << old_quick.err;
    EXPECT_NE(old_quick.err.find("no result files for party counts 4..9, 11..19"),
              std::string::npos)
        << old_quick.err;
}

TEST(FolderWarnings, AnImplausibleFrequencyShowsNoTimes) {
    const TempDir dir;
    // A frequency of 1 Hz would turn 9000 cycles into 9000 seconds. The value must be treated as
    // unknown, which the checks below look for in the unit line, the table's columns and --unit
    // time.
    write_sweep(dir, "s", with_frequency(std::string(kContext) + kFinished, "1"));
    const std::string folder = (dir.path() / "s").string();
    const auto text = run_program({KEXBENCH_REPORT_BINARY, folder});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("unit: cycles of the time-stamp counter (counter ticks; times need "
                            "tsc_hz"),
              std::string::npos)
        << text.out;
    // No frequency and no time column may appear anywhere in the report, not even the implausible
    // value itself.
    EXPECT_EQ(text.out.find(" GHz"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("p1 time"), std::string::npos) << text.out;
    const auto time = run_program({KEXBENCH_REPORT_BINARY, folder, "--unit", "time"});
    EXPECT_EQ(time.status, 1);
    EXPECT_NE(time.err.find("a tsc_hz out of range"), std::string::npos) << time.err;
}

// A context value can hold any byte: none may reach a terminal (or a file viewer) raw.
TEST(FolderWarnings, ControlCharactersFromContextFilesAreEscapedInEveryFormat) {
    // A missing xmllint fails the test instead of skipping it, so the check of the chart cannot
    // drop out unnoticed.
    ASSERT_STRNE(KEXBENCH_XMLLINT, "") << "xmllint not found: install libxml2-utils";
    using namespace std::string_literals;
    // Escape, bell, NUL, delete, the two-byte control U+009B and a byte that is not UTF-8. The
    // literal is split after \x07 and \x9B because the C and the 3 that follow are hex digits and
    // would be read as part of the escape. The s suffix keeps the text beyond the NUL, where a
    // plain C string would end.
    const std::string hostile =
        "Evil\x1b[2J\x07"
        "CPU\0 \x7f\xC2\x9B"
        "31m \xFF end"s;
    const TempDir dir;
    const std::string whole = std::string(kContext) + kFinished;
    // `a` has the hostile CPU name and the plain library, `b` the plain CPU and a library name
    // with an escape sequence in it. t/1 gets both hostile values, so the two sweeps of t differ
    // in CPU.
    std::string a = whole, b = whole;
    a.replace(a.find("Test CPU 9000"), 13, hostile);
    b.replace(b.find("libsodium 1.0.18"), 16, "lib\x1b[1msodium");
    write_sweep(dir, "s", a);
    // t is a set of one machine's sweep and another's: compared with s (its first sweep is of
    // s's machine), it is warned about, quoting both CPUs.
    std::string t = a;
    t.replace(t.find("libsodium 1.0.18"), 16, "lib\x1b[1msodium");
    write_sweep(dir, "t/1", t);
    write_sweep(dir, "t/2", b);
    const std::string chart = (dir.path() / "chart.svg").string();
    // What may appear raw: line ends, and UTF-8 that is no control (C2 9B is one).
    const auto raw_control = [](const std::string& text) -> std::string {
        // Returns a description of the first raw control byte, or an empty string if there is
        // none. Comparing with "" therefore prints the byte and its offset on failure.
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            // A carriage return passes only directly before a newline; alone it could move a
            // terminal's cursor back over text already shown.
            const bool line_end =
                c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
            // C2 followed by a byte below A0 encodes U+0080 to U+009F, the second range of control
            // characters. FF never occurs in valid UTF-8, so it must have been escaped or
            // replaced.
            if ((c < 0x20 && !line_end) || c == 0x7F || c == 0xFF ||
                (c == 0xC2 && i + 1 < text.size() &&
                 static_cast<unsigned char>(text[i + 1]) < 0xA0))
                return "byte " + std::to_string(c) + " at " + std::to_string(i);
        }
        return "";
    };
    // One side and then two, in each of the four formats: eight runs. The chart is written over
    // each time, so it is checked for the run just made.
    for (const std::vector<std::string>& folders :
         {std::vector<std::string>{dir.path() / "s"}, {dir.path() / "s", dir.path() / "t"}})
        for (const char* format : {"text", "markdown", "csv", "json"}) {
            SCOPED_TRACE(std::string(format) + ", " + std::to_string(folders.size()) + " sides");
            std::vector<std::string> arguments{KEXBENCH_REPORT_BINARY};
            arguments.insert(arguments.end(), folders.begin(), folders.end());
            arguments.insert(arguments.end(), {"--format", format, "--svg", chart});
            const auto result = run_program(arguments);
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(raw_control(result.out), "") << result.out;
            EXPECT_EQ(raw_control(result.err), "") << result.err;
            const std::string svg = testing::slurp(chart);
            EXPECT_EQ(raw_control(svg), "");
            // XML 1.0 forbids most control characters, so one left raw in a label would make
            // xmllint refuse the file.
            EXPECT_EQ(run_program({KEXBENCH_XMLLINT, "--noout", chart}).status, 0);
            EXPECT_NE(svg.find("Evil\\x1b[2J\\x07CPU\\x00"), std::string::npos);
            if (std::string(format) == "json") {
                // Parsing undoes the JSON escapes, so the comparison below is with the real
                // control bytes. For one side "context" is an array of sweeps; for two it is an
                // object with an array under "a" and "b".
                const auto json = nlohmann::json::parse(result.out);
                const auto& context = folders.size() == 1 ? json["context"][0]["context"]
                                                          : json["context"]["a"][0]["context"];
                // The same value, but for the byte that is not UTF-8.
                EXPECT_EQ(context["cpu"],
                          "Evil\x1b[2J\x07"
                          "CPU\0 \x7f\xC2\x9B"
                          "31m \xEF\xBF\xBD end"s);
            } else if (std::string(format) != "csv") {
                for (const char* shown : {"Evil\\x1b", "\\x07CPU\\x00 \\x7f\\u009b31m \\xff end"})
                    EXPECT_NE(result.out.find(shown), std::string::npos) << result.out;
            }
            if (folders.size() == 2) {  // t's CPU models differ: the warning quotes both
                EXPECT_NE(result.err.find("'Evil\\x1b[2J"), std::string::npos) << result.err;
            }
        }
}

TEST(FolderWarnings, TheHeaderShowsBothContextsOfAComparison) {
    const TempDir dir;
    const std::string whole = std::string(kContext) + kFinished;
    write_sweep(dir, "s", whole);
    std::string other = whole;
    // Only the library differs, so the header must give it per side, with A and B, and print the
    // lines both sides share once.
    other.replace(other.find("libsodium 1.0.18"), 16, "Monocypher 4.0.2");
    write_sweep(dir, "t", other);
    const std::string a = (dir.path() / "s").string(), b = (dir.path() / "t").string();
    const auto result = run_program({KEXBENCH_REPORT_BINARY, a, b});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "") << "another backend is what a comparison is for";
    // The pattern is one run of text, so it also fixes the order of the lines and that nothing
    // stands between them. Each finish on the same day as its start is shown by its time alone.
    EXPECT_NE(
        result.out.find("\n\nkexbench: 0.1.0\ncrypto: A libsodium 1.0.18, B Monocypher 4.0.2\n"
                        "cpu: Test CPU 9000\ntsc_invariant: yes\ntsc: 2.0000 GHz\n"
                        "started .. finished:\n"
                        "  A: 2024-12-20T09:43:28Z .. 09:48:28Z (1 sweep)\n"
                        "  B: 2024-12-20T09:43:28Z .. 09:48:28Z (1 sweep)\n"
                        "unit: cycles and seconds, at A 2.0000 GHz, B 2.0000 GHz"),
        std::string::npos)
        << result.out;

    const auto json =
        nlohmann::json::parse(run_program({KEXBENCH_REPORT_BINARY, a, b, "--format", "json"}).out);
    EXPECT_EQ(json["context"]["b"][0]["context"]["crypto"], "Monocypher 4.0.2");
    // The context keeps tsc_hz as the integer that was recorded, while counter_hz_b is the
    // frequency used to convert side B.
    EXPECT_EQ(json["context"]["a"][0]["context"]["tsc_hz"], 2000000000);
    EXPECT_EQ(json["counter_hz_b"], 2e9);
    EXPECT_EQ(json["unit"], "both");
}

TEST(FolderWarnings, TheHeaderOfTwoSetsSaysPerSideWhatEachSideShares) {
    const TempDir dir;
    std::string faster = std::string(kContext) + kFinished;
    // Only t/1 gets this value, since write_next_sweep() starts again from kContext. The five
    // sweeps are then four at 2.000 GHz and one at 2.001, whose mean is the 2.0002 GHz expected in
    // the header.
    faster.replace(faster.find("2000000000"), 10, "2001000000");  // 0.05 %: one figure
    for (const std::string side : {"s", "t"}) {
        write_sweep(dir, side + "/1", side == "s" ? std::string(kContext) + kFinished : faster);
        write_next_sweep(dir, side + "/2");
    }
    // Starts at 09:53:28, the moment t/2 finishes, so it follows the others. Having no finished:
    // line, it adds no later end to side B's range but is counted and named there as B/3.
    std::string interrupted = kContext;  // the third of "t" never finished
    interrupted.replace(interrupted.find("09:43:28Z"), 9, "09:53:28Z");
    write_sweep(dir, "t/3", interrupted);
    const auto result = run_program(
        {KEXBENCH_REPORT_BINARY, (dir.path() / "s").string(), (dir.path() / "t").string()});
    EXPECT_NE(result.out.find("\n\nkexbench: 0.1.0\ncrypto: libsodium 1.0.18\n"
                              "cpu: Test CPU 9000\ntsc_invariant: yes\n"
                              "tsc: 2.0002 GHz (5 sweeps within 0.05 %)\n"
                              "started .. finished:\n"
                              "  A: 2024-12-20T09:43:28Z .. 09:53:28Z (2 sweeps)\n"
                              "  B: 2024-12-20T09:43:28Z .. 09:53:28Z (3 sweeps; interrupted, no "
                              "finished line: B/3)\nunit: "),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("t/3/context.txt has no finished: line"), std::string::npos)
        << result.err;
}

TEST(Units, TimesComeFromEachSidesMeasuredFrequency) {
    const TempDir dir;
    const std::string whole = std::string(kContext) + kFinished;
    write_sweep(dir, "s", whole);
    std::string faster = whole;
    // Doubles the counter frequency and leaves the cycles alone, so side B's times must be half of
    // side A's.
    faster.replace(faster.find("2000000000"), 10, "4000000000");
    write_sweep(dir, "t", faster);
    const std::string a = (dir.path() / "s").string(), b = (dir.path() / "t").string();

    const auto json_run = run_program({KEXBENCH_REPORT_BINARY, a, "--format", "json"});
    ASSERT_EQ(json_run.status, 0) << json_run.err;
    const auto json = nlohmann::json::parse(json_run.out);
    EXPECT_EQ(json["unit"], "both");
    EXPECT_EQ(json["counter_hz"], 2e9);
    const auto& three = json["counts"][0];
    // Each time is the cycle figure divided by the frequency. Checking it against the cycles in
    // the same document keeps the test free of how the estimate is found.
    EXPECT_DOUBLE_EQ(three["estimate_s"].get<double>(), three["estimate"].get<double>() / 2e9);
    // The middle of the runs 9000 to 9004 is 9002 cycles, which at 2 GHz is 4.501 microseconds.
    EXPECT_NEAR(three["median_s"].get<double>(), 9002e-9 / 2, 1e-15);  // runs 9000..9004
    EXPECT_DOUBLE_EQ(json["model"]["derivation_s"].get<double>(),
                     json["model"]["derivation"].get<double>() / 2e9);
    // An interval's bounds, each converted.
    for (const auto& [cycles, seconds] :
         {std::pair{three["estimate_ci"], three["estimate_ci_s"]},
          std::pair{json["model"]["derivation_ci"], json["model"]["derivation_ci_s"]}})
        for (const std::size_t bound : {0u, 1u})
            EXPECT_DOUBLE_EQ(seconds[bound].get<double>(), cycles[bound].get<double>() / 2e9);

    // Side B's counter runs twice as fast: the same cycles are half the time.
    const auto compared = run_program({KEXBENCH_REPORT_BINARY, a, b, "--format", "json"});
    const auto rows = nlohmann::json::parse(compared.out)["comparison"];
    // At N = 3 the median of 9002 cycles is 4.501 microseconds on side A and 2.2505 on side B.
    // Using one frequency for both sides would make them equal.
    EXPECT_DOUBLE_EQ(rows[0]["median_a_s"].get<double>(), 2 * rows[0]["median_b_s"].get<double>());

    const auto csv = run_program({KEXBENCH_REPORT_BINARY, a, "--format", "csv", "--unit", "time"});
    // With --unit time the measured columns carry _s and no cycle column stands beside them. The
    // match is tied to position 0, so a column put in front would fail it.
    EXPECT_EQ(csv.out.rfind("parties,estimate_s,estimate_ci_low_s,estimate_ci_high_s,steady,runs,"
                            "min_s,median_s,",
                            0),
              0u)
        << csv.out;
    // The digits stand for about 9000.04 cycles at 2 GHz. That is the estimate, close to the
    // fastest run; the median would read 4.501.
    EXPECT_NE(csv.out.find("\n3,4.50002"), std::string::npos) << csv.out;

    const auto text = run_program({KEXBENCH_REPORT_BINARY, a});
    const auto compared_text = run_program({KEXBENCH_REPORT_BINARY, a, b});
    EXPECT_NE(text.out.find("unit: cycles and seconds, at 2.0000 GHz"), std::string::npos);
    EXPECT_NE(text.out.find("p1 time"), std::string::npos) << text.out;
    // C2 B5 is the micro sign in UTF-8. 4.500 is the estimate for N = 3 as rounded for the table.
    EXPECT_NE(text.out.find("  4.500 \xC2\xB5s"), std::string::npos) << text.out;
    // Times next to cycles still fit 100 columns (one per UTF-8 character).
    for (const auto* report : {&text.out, &compared_text.out}) {
        // Counts characters, not bytes, by passing over UTF-8 continuation bytes (10xxxxxx). The
        // micro sign C2 B5 counts once: C2 is counted, B5 & C0 is 80 and is skipped.
        std::size_t columns = 0, widest = 0;
        for (const char ch : *report) {
            if (ch == '\n')
                columns = 0;
            else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
                widest = std::max(widest, ++columns);
        }
        EXPECT_LE(widest, 100u) << *report;
    }
    // The frequency is known here, so leaving out the times is the doing of the option.
    const auto cycles = run_program({KEXBENCH_REPORT_BINARY, a, "--unit", "cycles"});
    EXPECT_EQ(cycles.out.find("\xC2\xB5s"), std::string::npos) << cycles.out;
}

TEST(Charts, FromTheBinaryWithThePanelsAndTheContextsLabels) {
    ASSERT_STRNE(KEXBENCH_XMLLINT, "") << "xmllint not found: install libxml2-utils";
    const TempDir dir;
    const std::string whole = std::string(kContext) + kFinished;
    write_sweep(dir, "s", whole);
    // Side B has no context.txt, so its chart label can hold no more than its folder, as the
    // comparison case below expects.
    write_sweep(dir, "t", "");
    const std::string a = (dir.path() / "s").string(), b = (dir.path() / "t").string();
    const std::string chart = (dir.path() / "chart.svg").string();
    // A run that writes a chart, the number of panels it must have and pieces of text it must
    // contain.
    struct Expected {
        std::vector<std::string> folders;
        std::vector<std::string> options;
        int panels;
        std::vector<std::string> texts;
    };
    // The texts take in the > and </text> around a label where the whole label is meant, so extra
    // words in it would fail. Two folders add a fourth panel.
    const std::vector<Expected> cases{
        {{a},
         {},
         3,
         {">libsodium 1.0.18, Test CPU 9000, 2.0000 GHz: " + a + "</text>",
          ">cycles per key operation</text>", ">One derivation (b): "}},
        {{a}, {"--unit", "time"}, 3, {">ns per key operation</text>", " ns (95% interval "}},
        {{a, b},
         {},
         4,
         {">A libsodium 1.0.18, Test CPU 9000, 2.0000 GHz: " + a + "</text>", ">B " + b + "</text>",
          "Change per party count"}},
    };
    for (const Expected& c : cases) {
        std::vector<std::string> arguments{KEXBENCH_REPORT_BINARY};
        arguments.insert(arguments.end(), c.folders.begin(), c.folders.end());
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"--svg", chart});
        SCOPED_TRACE(arguments.size());
        // Must stop the test on failure: all cases share one chart path, and going on would check
        // the chart of the case before.
        ASSERT_EQ(run_program(arguments).status, 0);
        EXPECT_EQ(run_program({KEXBENCH_XMLLINT, "--noout", chart}).status, 0);
        // Matching any element with * avoids naming the SVG namespace, which a plain element name
        // in XPath would miss. The space after "panel" asks for a further class name and keeps out
        // longer words that begin the same way.
        const auto panels = run_program(
            {KEXBENCH_XMLLINT, "--xpath", "count(//*[starts-with(@class,'panel ')])", chart});
        // xmllint ends the number it prints with a newline, so the expected text needs one too.
        EXPECT_EQ(panels.out, std::to_string(c.panels) + "\n");
        const std::string svg = testing::slurp(chart);
        for (const std::string& text : c.texts)
            EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace kexbench::report
