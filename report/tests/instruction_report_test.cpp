// kexbench-report --unit instructions on folders whose answer is known: counts made exactly from
// the cost model a*N + b*N*(N-1), the same build twice, a fixed amount of work added to every
// X25519 call, and the faults of such folders.
#include <gtest/gtest.h>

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

// Writes folders of instruction counts computed from a known cost model, runs the report program
// on them and checks that it gives back the numbers that went in. write_side makes one folder and
// report_json returns the parsed report, while the gate and fault checks run the program directly
// because they look at its exit status and standard error. The counts vary only by the first
// window's extra, so expected values can be worked out by hand. Here status 0 means a report or a
// passed gate, 1 an unreadable folder, 2 a refused option and 3 a failed gate.
constexpr double kKeyGeneration = 335229;  // a: instructions per party's key generation
constexpr double kDerivation = 360860;     // b: per derivation
// With five runs, one that pays extra leaves the median at the value of the other four.
constexpr unsigned kRuns = 5;

// A folder of counts for N = 3..20 from a and b; the process's first window (N = 3, run 0) pays
// `first_window_extra` more, as the device's opening does.
void write_side(const TempDir& dir, const std::string& name, double a, double b,
                std::uint64_t first_window_extra = 182) {
    namespace formats = kexbench::formats;
    // The context states the number of runs, and a file with another number of lines is refused,
    // as the "short" folder below shows, so both are made from kRuns.
    dir.write(name + "/" + formats::kCountingFileName,
              formats::format_counting_context({"callgrind", "3.19.0", kRuns, "Ir"}));
    for (unsigned n = 3; n <= 20; ++n) {
        // Both costs are whole numbers, so the cast drops nothing: N = 3 gives 3 * 335229 + 6 *
        // 360860 = 3170847.
        const auto count = static_cast<std::uint64_t>(a * n + b * n * (n - 1.0));
        std::vector<std::uint64_t> runs(kRuns, count);
        if (n == 3) runs[0] += first_window_extra;
        dir.write(name + "/" + formats::instructions_file_name(n),
                  formats::format_instructions(runs));
    }
}

// With two folders the order matters: the change is that of the second against the first.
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
    // One entry for each N from 3 to 20, so index 0 is N = 3 and index 17 is N = 20. ASSERT ends
    // the test before a shorter array could be indexed.
    ASSERT_EQ(json["counts"].size(), 18u);
    const Json& three = json["counts"][0];
    EXPECT_EQ(three["parties"], 3);
    EXPECT_EQ(three["instructions"], 3 * kKeyGeneration + 6 * kDerivation);  // the median
    // Run 0 is the one off the median, and the spread is its extra over the median: 182 / 3170847,
    // about 0.0057 %.
    EXPECT_EQ(three["runs_off_median"], 1);
    EXPECT_NEAR(three["spread_percent"].get<double>(),
                182 / (3 * kKeyGeneration + 6 * kDerivation) * 100, 1e-12);
    EXPECT_EQ(json["counts"][17]["spread_percent"], 0.0);
    // The counts lie exactly on the model's curve, so the fit has to return both costs; the
    // tolerance only leaves room for rounding.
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
    // No tolerance: equal counts have to cancel out completely, and the first window's extra,
    // which both sides carry, must not pass for a change.
    for (const Json& row : json["comparison"]) {
        EXPECT_EQ(row["change_percent"].get<double>(), 0.0) << row;
        EXPECT_FALSE(row["significant"].get<bool>()) << row;
    }
    EXPECT_EQ(json["geomean_ratio"].get<double>(), 1.0);
    EXPECT_EQ(json["derivation_ratio"].get<double>(), 1.0);
    EXPECT_EQ(json["key_generation_ratio"].get<double>(), 1.0);

    const auto gate = run_program(
        {KEXBENCH_REPORT_BINARY, a, b, "--unit", "instructions", "--fail-if-slower", "0.01"});
    EXPECT_EQ(gate.status, 0) << gate.err;
    EXPECT_NE(gate.err.find("within:"), std::string::npos) << gate.err;
}

// 300 instructions more per X25519 call: N per key generation, one per derivation, about +0.083 %.
TEST(InstructionReport, AFixedAmountPerCallIsFoundAtEveryCountAndInBAndFailsTheGate) {
    constexpr double kExtra = 300;
    const TempDir dir;
    write_side(dir, "a", kKeyGeneration, kDerivation);
    write_side(dir, "b", kKeyGeneration + kExtra, kDerivation + kExtra);
    const std::string a = (dir.path() / "a").string(), b = (dir.path() / "b").string();
    const Json json = report_json({a, b});
    for (const Json& row : json["comparison"]) {
        const double n = row["parties"].get<double>();
        const double base = kKeyGeneration * n + kDerivation * n * (n - 1);
        // The extra is 300 * N for the keys plus 300 * N * (N - 1) for the derivations, together
        // 300 * N * N. At N = 3 that is 2700 on 3170847, about 0.085 %; at N = 20 it is 120000 on
        // 143831380, about 0.083 %. The share falls as N grows but stays above the 0.08 checked
        // below.
        const double expected = (base + kExtra * n * n) / base * 100 - 100;
        EXPECT_TRUE(row["significant"].get<bool>()) << row;
        EXPECT_NEAR(row["change_percent"].get<double>(), expected, 1e-9) << row;
        EXPECT_GT(row["change_percent"].get<double>(), 0.08) << row;
    }
    // The fit has to tell the two costs apart: 361160 / 360860 is about 1.00083, and 335529 /
    // 335229 about 1.00089.
    EXPECT_NEAR(json["derivation_ratio"].get<double>(), (kDerivation + kExtra) / kDerivation, 1e-9);
    EXPECT_NEAR(json["key_generation_ratio"].get<double>(),
                (kKeyGeneration + kExtra) / kKeyGeneration, 1e-8);

    struct gate_case {
        const char* allowed;
        int status;
        const char* verdict;
    };
    // The two limits lie on either side of the change, which is 0.083 to 0.085 % at every count,
    // so 0.05 fails the gate and 0.1 passes it.
    for (const gate_case& c : {gate_case{"0.05", 3, "slower:"}, gate_case{"0.1", 0, "within:"}}) {
        const auto gate = run_program({KEXBENCH_REPORT_BINARY, a, b, "--unit", "instructions",
                                       "--fail-if-slower", c.allowed});
        EXPECT_EQ(gate.status, c.status) << c.allowed << ": " << gate.err;
        EXPECT_NE(gate.err.find(c.verdict), std::string::npos) << gate.err;
    }
    // With the folders swapped the second is the cheaper one, so even a limit of 0 passes, and the
    // verdict has a word of its own.
    const auto faster = run_program(
        {KEXBENCH_REPORT_BINARY, b, a, "--unit", "instructions", "--fail-if-slower", "0"});
    EXPECT_EQ(faster.status, 0) << faster.err;
    EXPECT_NE(faster.err.find("below:"), std::string::npos) << faster.err;
}

TEST(InstructionReport, RefusesFoldersItCannotReadAndAChart) {
    const TempDir dir;
    write_side(dir, "a", kKeyGeneration, kDerivation);
    dir.write("short/" + std::string(kexbench::formats::kCountingFileName),
              kexbench::formats::format_counting_context({"callgrind", "3.19.0", kRuns, "Ir"}));
    // Two runs where the context promises five.
    dir.write("short/7.instructions.txt", "100\n100\n");
    dir.write("empty/" + std::string(kexbench::formats::kCountingFileName),
              kexbench::formats::format_counting_context({"callgrind", "3.19.0", kRuns, "Ir"}));
    dir.write("bad/" + std::string(kexbench::formats::kCountingFileName),
              kexbench::formats::format_counting_context({"callgrind", "3.19.0", kRuns, "Ir"}));
    // The leading zero in the third line makes it invalid; the line count is right, so only the
    // number's form can be at fault.
    dir.write("bad/7.instructions.txt", "100\n100\n0100\n100\n100\n");
    // A folder of ordinary readings without counting.txt. It gets the same message as "missing", a
    // folder that is never written.
    dir.write("sweep/3.txt", "1,2,3,");
    struct fault {
        std::string folder;
        int status;
        std::string message;
    };
    for (const fault& f : {fault{"short", 1, "7.instructions.txt: 2 runs, but"},
                           fault{"empty", 1, "no <N>.instructions.txt"},
                           fault{"bad", 1, "7.instructions.txt: line 3: expected a decimal"},
                           fault{"sweep", 1, "counting.txt: no such file"},
                           fault{"missing", 1, "counting.txt: no such file"}}) {
        const auto result = run_program(
            {KEXBENCH_REPORT_BINARY, (dir.path() / f.folder).string(), "--unit", "instructions"});
        EXPECT_EQ(result.status, f.status) << f.folder;
        EXPECT_NE(result.err.find(f.message), std::string::npos) << f.folder << ": " << result.err;
    }
    // Folder "a" is a good one, so the refusal comes from asking for a chart in this unit, and its
    // status 2 sets it apart from the unreadable folders' 1.
    const auto chart = run_program({KEXBENCH_REPORT_BINARY, (dir.path() / "a").string(), "--unit",
                                    "instructions", "--svg", (dir.path() / "c.svg").string()});
    EXPECT_EQ(chart.status, 2) << chart.err;
}

}  // namespace
