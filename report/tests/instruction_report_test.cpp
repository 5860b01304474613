// kexbench-report --unit instructions on folders whose answer is known: counts made exactly from
// the cost model a*N + b*N*(N-1), the same build twice, a fixed amount of work added to every
// X25519 call, and the faults of such folders.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "formats/instructions_format.hpp"
#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace {

using kexbench::report::testing::run_program;
using kexbench::report::testing::TempDir;
using Json = nlohmann::json;

// Writes folders of made-up instruction counts, runs the report binary on them and compares its
// JSON, text, standard error and exit status with figures worked out from the same cost model.
// write_side makes a well-formed folder, and a test then replaces or adds single files to get the
// case it needs. report_json serves the checks of figures, while run_program is called directly
// where the verdict or a message matters. Each test has its own temporary folder, so the tests
// share no state and can run in any order.
constexpr double kKeyGeneration = 335229;  // a: instructions per party's key generation
// Both costs are whole numbers, so the model gives whole counts that a double holds exactly: for N
// = 3, 3 * 335229 + 6 * 360860 = 3170847. That is what allows equality without a tolerance in many
// checks below.
constexpr double kDerivation = 360860;     // b: per derivation
// Odd, so that the median is one of the runs, and a single run that differs does not move it.
constexpr unsigned kRuns = 5;

// A folder of counts for N = 3..20 from a and b; the process's first window (N = 3, run 0) pays
// `first_window_extra` more, as the device's opening does.
void write_side(const TempDir& dir, const std::string& name, double a, double b,
                std::uint64_t first_window_extra = 182, unsigned runs_per_count = kRuns,
                const std::string& valgrind = "3.19.0") {
    namespace formats = kexbench::formats;
    // The number of runs stated here has to match the lines in each counts file, as the report
    // refuses a folder where they disagree.
    dir.write(name + "/" + formats::kCountingFileName,
              formats::format_counting_context({"callgrind", valgrind, runs_per_count, "Ir"}));
    for (unsigned n = 3; n <= 20; ++n) {
        // The cast drops a fraction, so the counts follow the model exactly only for whole a and
        // b. Subtracting 1.0 makes the product a double.
        const auto count = static_cast<std::uint64_t>(a * n + b * n * (n - 1.0));
        std::vector<std::uint64_t> runs(runs_per_count, count);
        // Only the first run of N = 3 is raised: with five runs, four stay at 3170847 and one is
        // 3171029. runs_per_count must be at least 1 for there to be a first run.
        if (n == 3) runs[0] += first_window_extra;
        dir.write(name + "/" + formats::instructions_file_name(n),
                  formats::format_instructions(runs));
    }
}

// The status is checked but does not stop the function; the message shows standard error, which
// says why the report failed. Output that is not JSON makes parse throw and so fails the test.
Json report_json(const std::vector<std::string>& folders, int expected_status = 0) {
    std::vector<std::string> arguments{KEXBENCH_REPORT_BINARY};
    arguments.insert(arguments.end(), folders.begin(), folders.end());
    for (const char* argument : {"--unit", "instructions", "--format", "json"})
        arguments.push_back(argument);
    const auto result = run_program(arguments);
    EXPECT_EQ(result.status, expected_status) << result.err;
    return Json::parse(result.out);
}

TEST(InstructionReport, SummarisesEachCountAndRecoversTheCostModel) {
    const TempDir dir;
    write_side(dir, "a", kKeyGeneration, kDerivation);
    const Json json = report_json({(dir.path() / "a").string()});
    EXPECT_EQ(json["unit"], "instructions");
    EXPECT_EQ(json["counting"]["runs"], kRuns);
    ASSERT_EQ(json["counts"].size(), 18u);
    // The rows are in order of N, so index 0 is N = 3 and index 17 is N = 20.
    const Json& three = json["counts"][0];
    EXPECT_EQ(three["parties"], 3);
    EXPECT_EQ(three["instructions"], 3 * kKeyGeneration + 6 * kDerivation);  // the median
    // The one run with the 182 extra instructions.
    EXPECT_EQ(three["runs_off_median"], 1);
    // The distance of that run from the others, as a share of the median: 182 / 3170847, about
    // 0.0057 %.
    EXPECT_NEAR(three["spread_percent"].get<double>(),
                182 / (3 * kKeyGeneration + 6 * kDerivation) * 100, 1e-12);
    EXPECT_EQ(json["counts"][17]["spread_percent"], 0.0);
    // Per derivation: over the N (N - 1) ordered pairs, not N squared.
    EXPECT_EQ(three["per_derivation"], (3 * kKeyGeneration + 6 * kDerivation) / 6);
    // Dividing a*N + b*N*(N-1) by N*(N-1) leaves a/(N-1) + b. At N = 20 that is 335229 / 19 +
    // 360860, about 378503.63.
    EXPECT_DOUBLE_EQ(json["counts"][17]["per_derivation"].get<double>(),
                     kKeyGeneration / 19 + kDerivation);
    // The fit gives back both costs although one run was raised, because the medians lie exactly
    // on the model. The tolerance is for the rounding of the fit.
    EXPECT_NEAR(json["model"]["key_generation_per_party"].get<double>(), kKeyGeneration, 1e-3);
    EXPECT_NEAR(json["model"]["derivation"].get<double>(), kDerivation, 1e-3);
}

TEST(InstructionReport, TheSameCountsTwiceGiveExactlyNoChangeAndPassTheGate) {
    const TempDir dir;
    write_side(dir, "a", kKeyGeneration, kDerivation);
    write_side(dir, "b", kKeyGeneration, kDerivation);
    const std::string a = (dir.path() / "a").string(), b = (dir.path() / "b").string();
    const Json json = report_json({a, b});
    EXPECT_EQ(json["unit"], "instructions");
    ASSERT_EQ(json["comparison"].size(), 18u);
    // No tolerance here: equal counts have to give a change of exactly zero, and a ratio of
    // exactly 1 below, not merely a small one.
    for (const Json& row : json["comparison"]) {
        EXPECT_EQ(row["change_percent"].get<double>(), 0.0) << row;
        EXPECT_FALSE(row["significant"].get<bool>()) << row;
    }
    EXPECT_EQ(json["geomean_ratio"].get<double>(), 1.0);
    EXPECT_EQ(json["derivation_ratio"].get<double>(), 1.0);
    EXPECT_EQ(json["key_generation_ratio"].get<double>(), 1.0);

    // Equal counts are not more work, even when no change at all is allowed.
    for (const char* allowed : {"0.01", "0"}) {
        // At "0" the change equals the limit and still counts as within it, so the gate has to
        // fail only above the limit, not at it.
        const auto gate = run_program(
            {KEXBENCH_REPORT_BINARY, a, b, "--unit", "instructions", "--fail-if-slower", allowed});
        EXPECT_EQ(gate.status, 0) << allowed << ": " << gate.err;
        EXPECT_NE(gate.err.find("within:"), std::string::npos) << allowed << ": " << gate.err;
    }
}

// The default is 10 runs a count: the median of an even number is the mean of the middle two.
// Here the first five runs of N = 4 paid 200 more (the heap's first allocations), the last five
// not.
TEST(InstructionReport, TheMedianOfAnEvenNumberOfRunsIsTheMeanOfTheMiddleTwo) {
    const TempDir dir;
    // The 10 also goes into counting.txt, which is why the ten runs written over N = 4 below are
    // accepted.
    write_side(dir, "a", kKeyGeneration, kDerivation, 182, 10);
    const double four = 4 * kKeyGeneration + 12 * kDerivation;
    std::vector<std::uint64_t> runs(10, static_cast<std::uint64_t>(four));
    // The runs become five of 5671436 and five of 5671236. Sorted, the fifth and sixth are one of
    // each, and their mean is 5671336, the count plus 100.
    for (int i = 0; i < 5; ++i) runs[i] += 200;
    // Replaces the file that write_side wrote, so it has to come after that call.
    dir.write("a/4.instructions.txt", kexbench::formats::format_instructions(runs));
    const Json json = report_json({(dir.path() / "a").string()});
    const Json& count = json["counts"][1];
    ASSERT_EQ(count["parties"], 4);
    EXPECT_EQ(count["instructions"], four + 100);
    // The mean of the two values is equal to neither of them, so all ten runs are off the median.
    EXPECT_EQ(count["runs_off_median"], 10);
    EXPECT_EQ(count["per_derivation"], (four + 100) / 12);
}

// One count of eighteen with more work is a change of the geomean, and more work at --fail-if-
// slower 0.
TEST(InstructionReport, OneChangedCountChangesTheGeomeanAndFailsAGateOfZero) {
    const TempDir dir;
    write_side(dir, "a", kKeyGeneration, kDerivation);
    write_side(dir, "b", kKeyGeneration, kDerivation);
    const double twenty = 20 * kKeyGeneration + 380 * kDerivation;
    // All five runs are raised, because one raised run alone would leave the median, and so the
    // comparison, as it was.
    dir.write("b/20.instructions.txt",
              kexbench::formats::format_instructions(
                  std::vector<std::uint64_t>(kRuns, static_cast<std::uint64_t>(twenty) + 1000)));
    const std::string a = (dir.path() / "a").string(), b = (dir.path() / "b").string();
    const Json json = report_json({a, b});
    EXPECT_TRUE(json["geomean_significant"].get<bool>());
    // Seventeen ratios are 1 and one is 143832380 / 143831380, so the geometric mean is the
    // eighteenth root of that one, about 1.00000039. The tolerance is far below this difference,
    // so a mean of exactly 1 would fail.
    EXPECT_NEAR(json["geomean_ratio"].get<double>(), std::pow((twenty + 1000) / twenty, 1.0 / 18),
                1e-15);
    for (const Json& row : json["comparison"])
        EXPECT_EQ(row["significant"].get<bool>(), row["parties"] == 20) << row;
    // With nothing allowed, even this small rise is above the limit. A failed gate has an exit
    // status of its own, 3, apart from the 1 and 2 that faults give further down.
    const auto gate = run_program(
        {KEXBENCH_REPORT_BINARY, a, b, "--unit", "instructions", "--fail-if-slower", "0"});
    EXPECT_EQ(gate.status, 3) << gate.err;
    EXPECT_NE(gate.err.find("slower:"), std::string::npos) << gate.err;
}

// 300 instructions more per X25519 call: N per key generation, one per derivation, about +0.083 %.
TEST(InstructionReport, AFixedAmountPerCallIsFoundAtEveryCountAndInBAndFailsTheGate) {
    constexpr double kExtra = 300;
    const TempDir dir;
    write_side(dir, "a", kKeyGeneration, kDerivation);
    // Raising a and b alike adds 300 for each of the N key generations and N * (N - 1)
    // derivations, which is 300 * N * N in all.
    write_side(dir, "b", kKeyGeneration + kExtra, kDerivation + kExtra);
    const std::string a = (dir.path() / "a").string(), b = (dir.path() / "b").string();
    const Json json = report_json({a, b});
    for (const Json& row : json["comparison"]) {
        const double n = row["parties"].get<double>();
        const double base = kKeyGeneration * n + kDerivation * n * (n - 1);
        // For N = 3 the extra is 2700 on 3170847, about 0.0851 %; for N = 20 it is 120000 on
        // 143831380, about 0.0834 %. The change falls towards that of b alone, 300 / 360860 or
        // 0.0831 %, so it stays above 0.08 throughout.
        const double expected = (base + kExtra * n * n) / base * 100 - 100;
        EXPECT_TRUE(row["significant"].get<bool>()) << row;
        EXPECT_NEAR(row["change_percent"].get<double>(), expected, 1e-9) << row;
        EXPECT_GT(row["change_percent"].get<double>(), 0.08) << row;
    }
    // The ratios come from the fitted model rather than from the counts directly, hence the
    // tolerances.
    EXPECT_NEAR(json["derivation_ratio"].get<double>(), (kDerivation + kExtra) / kDerivation, 1e-9);
    EXPECT_NEAR(json["key_generation_ratio"].get<double>(),
                (kKeyGeneration + kExtra) / kKeyGeneration, 1e-8);
    // The text gives the model's ratios as changes, as the rows, not as raw doubles.
    const auto text = run_program({KEXBENCH_REPORT_BINARY, a, b, "--unit", "instructions"});
    EXPECT_NE(text.out.find("change in one derivation (b): +0.0831%\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("change in key generation per party (a): +0.0895%\n"),
              std::string::npos)
        << text.out;

    struct gate_case {
        const char* allowed;
        int status;
        const char* verdict;
    };
    // The two limits lie on either side of the change of about 0.083 %, so the same pair of
    // folders must fail at 0.05 and pass at 0.1.
    for (const gate_case& c : {gate_case{"0.05", 3, "slower:"}, gate_case{"0.1", 0, "within:"}}) {
        const auto gate = run_program({KEXBENCH_REPORT_BINARY, a, b, "--unit", "instructions",
                                       "--fail-if-slower", c.allowed});
        EXPECT_EQ(gate.status, c.status) << c.allowed << ": " << gate.err;
        EXPECT_NE(gate.err.find(c.verdict), std::string::npos) << gate.err;
    }
    // The folders are swapped, so that B has the fewer instructions. That passes even with nothing
    // allowed, and has a verdict of its own.
    const auto faster = run_program(
        {KEXBENCH_REPORT_BINARY, b, a, "--unit", "instructions", "--fail-if-slower", "0"});
    EXPECT_EQ(faster.status, 0) << faster.err;
    EXPECT_NE(faster.err.find("below:"), std::string::npos) << faster.err;
}

TEST(InstructionReport, RefusesFoldersItCannotReadAndAChart) {
    const TempDir dir;
    write_side(dir, "a", kKeyGeneration, kDerivation);
    // counting.txt promises five runs and the file holds two.
    dir.write("short/" + std::string(kexbench::formats::kCountingFileName),
              kexbench::formats::format_counting_context({"callgrind", "3.19.0", kRuns, "Ir"}));
    dir.write("short/7.instructions.txt", "100\n100\n");
    dir.write("empty/" + std::string(kexbench::formats::kCountingFileName),
              kexbench::formats::format_counting_context({"callgrind", "3.19.0", kRuns, "Ir"}));
    dir.write("bad/" + std::string(kexbench::formats::kCountingFileName),
              kexbench::formats::format_counting_context({"callgrind", "3.19.0", kRuns, "Ir"}));
    // The number of lines is right, so the zero in front of the third is the only thing to refuse.
    dir.write("bad/7.instructions.txt", "100\n100\n0100\n100\n100\n");
    // A file of readings with no counting.txt beside it. The folder "missing", never made at all,
    // must give the same message.
    dir.write("sweep/3.txt", "1,2,3,");
    // counting.txt from another tool, of another event, or with a key it does not have.
    const std::string counting =
        kexbench::formats::format_counting_context({"callgrind", "3.19.0", kRuns, "Ir"});
    // Makes a folder whose only fault is in counting.txt: its one counts file has the five runs
    // that are stated. The text to replace must occur in the context, since replace throws when
    // find has found nothing.
    const auto edited = [&](const std::string& folder, const std::string& from,
                            const std::string& to) {
        std::string text = counting;
        text.replace(text.find(from), from.size(), to);
        dir.write(folder + "/" + std::string(kexbench::formats::kCountingFileName), text);
        dir.write(folder + "/3.instructions.txt", "100\n100\n100\n100\n100\n");
    };
    edited("cachegrind", "tool: callgrind", "tool: cachegrind");
    edited("data_reads", "event: Ir", "event: Dr");
    edited("unknown_key", "event: Ir\n", "event: Ir\nsampled: no\n");
    struct fault {
        std::string folder;
        int status;
        std::string message;
    };
    // The messages are parts to be found in standard error. Most name the file and its line, so
    // that a refusal for some other reason does not pass.
    for (const fault& f :
         {fault{"short", 1, "7.instructions.txt: 2 runs, but"},
          fault{"empty", 1, "no <N>.instructions.txt"},
          fault{"bad", 1, "7.instructions.txt: line 3: expected a decimal"},
          fault{"sweep", 1, "counting.txt: no such file"},
          fault{"missing", 1, "counting.txt: no such file"},
          fault{"cachegrind", 1, "cachegrind/counting.txt: line 1: tool must be callgrind"},
          fault{"data_reads", 1,
                "data_reads/counting.txt: line 4: event must be Ir "
                "(instructions executed), not 'Dr'"},
          fault{"unknown_key", 1, "unknown_key/counting.txt: line 5: unknown key 'sampled'"}}) {
        const auto result = run_program(
            {KEXBENCH_REPORT_BINARY, (dir.path() / f.folder).string(), "--unit", "instructions"});
        EXPECT_EQ(result.status, f.status) << f.folder;
        EXPECT_NE(result.err.find(f.message), std::string::npos) << f.folder << ": " << result.err;
    }
    // The folder itself is a good one, so only the request for a chart can be refused. That is
    // status 2, where the unreadable folders above give 1.
    const auto chart = run_program({KEXBENCH_REPORT_BINARY, (dir.path() / "a").string(), "--unit",
                                    "instructions", "--svg", (dir.path() / "c.svg").string()});
    EXPECT_EQ(chart.status, 2) << chart.err;
}

// context.txt as the counting mode writes it (no readings' keys) is read and its crypto shown; the
// older form, whose clock_chain_adds of 0 the reader refuses, and two Valgrind versions are
// warnings that --strict makes fatal.
TEST(InstructionReport, WarnsOfAnUnreadableContextAndOfTwoValgrindVersions) {
    const std::string counting_context =
        "kexbench: 0.1.0\ncrypto: libsodium 1.0.18\ncpu: AMD EPYC 7B13\ntsc_invariant: yes\n"
        "tsc_hz: 2596123456\ntake_turns: no\nstarted: 2026-12-20T09:43:28Z\n"
        "finished: 2026-12-20T09:43:58Z\n";
    // The key stands on the third line, which the expected message names.
    const std::string older = "kexbench: 0.1.0\ncrypto: libsodium 1.0.18\nclock_chain_adds: 0\n";
    struct warning_case {
        const char* name;
        std::string context_b;
        const char* valgrind_b;
        const char* kind;     // nothing: no warning
        const char* message;  // on standard error
    };
    // Only B changes from case to case: first nothing, then its context, then its Valgrind
    // version. In the last two cases just one thing is wrong, so exactly one warning can be
    // expected.
    for (const warning_case& c :
         {warning_case{"as counted", counting_context, "3.19.0", nullptr, nullptr},
          warning_case{"older context", older, "3.19.0", "malformed_context",
                       "b/context.txt: line 3: clock_chain_adds"},
          warning_case{"two versions", counting_context, "3.22.0", "valgrind_versions_differ",
                       "A was counted by Valgrind 3.19.0 ("}}) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        write_side(dir, "a", kKeyGeneration, kDerivation);
        write_side(dir, "b", kKeyGeneration, kDerivation, 182, kRuns, c.valgrind_b);
        // These files are optional: the tests above write none and the report still succeeds.
        dir.write("a/context.txt", counting_context);
        dir.write("b/context.txt", c.context_b);
        const std::string a = (dir.path() / "a").string(), b = (dir.path() / "b").string();
        const Json json = report_json({a, b});
        EXPECT_EQ(json["counting_a"]["crypto"], "libsodium 1.0.18");
        const auto plain = run_program({KEXBENCH_REPORT_BINARY, a, b, "--unit", "instructions"});
        const auto strict =
            run_program({KEXBENCH_REPORT_BINARY, a, b, "--unit", "instructions", "--strict"});
        // A warning alone leaves the status at 0.
        EXPECT_EQ(plain.status, 0) << plain.err;
        // With nothing to warn of, --strict must make no difference and standard error must be
        // empty. The continue is needed because message is null in this case and must not reach
        // find() below.
        if (!c.kind) {
            EXPECT_EQ(json["warnings"], Json::array());
            EXPECT_EQ(json["counting_b"]["crypto"], "libsodium 1.0.18");
            EXPECT_EQ(plain.err, "");
            EXPECT_EQ(strict.status, 0) << strict.err;
            continue;
        }
        // Stops the test on another number of warnings, since the next line reads the first one.
        ASSERT_EQ(json["warnings"].size(), 1u) << json["warnings"];
        EXPECT_EQ(json["warnings"][0]["kind"], c.kind);
        EXPECT_NE(plain.err.find("warning: "), std::string::npos) << plain.err;
        EXPECT_NE(plain.err.find(c.message), std::string::npos) << plain.err;
        // The comparison is still printed along with the warning; it is --strict below that turns
        // the same warning into a failure.
        EXPECT_NE(plain.out.find("B against A in instructions"), std::string::npos);
        EXPECT_EQ(strict.status, 1) << strict.err;
        EXPECT_NE(strict.err.find("with --strict"), std::string::npos) << strict.err;
    }
}

}  // namespace
