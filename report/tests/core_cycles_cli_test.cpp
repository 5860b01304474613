// Core cycles as a user meets them: the default unit when every sweep has its readings, counter
// ticks as before without them (and why), --unit core-cycles refused where it cannot hold, and
// the readings files' faults named; from sweep folders written like kexbench's.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core_readings.hpp"
#include "process_runner.hpp"
#include "readings_folder.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::run_program;
using testing::TempDir;

constexpr const char* kContextStart =
    "kexbench: 0.1.0\ncrypto: libsodium 1.0.18\ncpu: Test CPU 9000\ntsc_invariant: yes\n"
    "tsc_hz: 2600000000\n";

// A sweep as kexbench writes it, readings included unless `readings` is false; its clock
// `core_hz`. Returns the folder.
std::filesystem::path write_sweep(const TempDir& dir, const std::string& name, double core_hz,
                                  bool readings = true, std::uint64_t seed = 1,
                                  bool reference = false) {
    testing::ReadingsNoise noise;
    noise.core_hz = core_hz;
    noise.contended_share = 0.3;
    noise.reference = reference;
    if (reference) noise.hidden_counts = {7, 8, 9};
    std::vector<unsigned> counts;
    for (unsigned n = 3; n <= 20; ++n) counts.push_back(n);
    const auto sweep = testing::readings_sweep(seed, noise, counts, 500);
    for (const PartyResult& result : sweep.sweep.results) {
        std::string values, lines;
        for (const std::uint64_t value : result.cycles) values += std::to_string(value) + ',';
        dir.write(name + "/" + std::to_string(result.parties) + ".txt", values);
        for (const RunReading& r : sweep.readings.at(result.parties))
            lines += std::to_string(r.chain_ticks) + ' ' + std::to_string(r.canary_ticks) +
                     (reference ? ' ' + std::to_string(r.reference_ticks) : "") + '\n';
        if (readings)
            dir.write(name + "/" + std::to_string(result.parties) + ".readings.txt", lines);
    }
    std::string context = kContextStart;
    if (readings)
        context += "clock_chain_adds: " + std::to_string(testing::kChainAdds) +
                   "\ncanary: test canary\ncanary_ops: 64\n" +
                   (reference ? "reference_exchanges: 1\n" : "");
    // Times that hold the result files' own: they were written just now.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    dir.write(name + "/context.txt",
              context + "started: " + format_utc_time(now - std::chrono::hours(1)) +
                  "\nfinished: " + format_utc_time(now) + "\n");
    return dir.path() / name;
}

// A side of a lockstep round: the reference read after each run and the CPU-time column, as
// write_lockstep_round's context.txt says; the tests add each side's own cost and contention.
testing::ReadingsNoise lockstep_noise() {
    testing::ReadingsNoise noise;
    noise.reference = true;
    noise.cpu_time = true;
    return noise;
}

// What a side's context says of its library: the file, its digest and the code that ran.
constexpr const char* kLibraryLines =
    "crypto_library: /usr/lib/x86_64-linux-gnu/libsodium.so.23.3.0\n"
    "crypto_library_sha256: "
    "1111111111111111111111111111111111111111111111111111111111111111\n"
    "crypto_code: sandy2x (AVX, chosen at run time)\n";

// A lockstep round OUT/a/1 and OUT/b/1 as compare.sh writes it, each side with the reference
// read after each run and the CPU-time column; the two share the host's contended stretches.
// `library_b`, when given, replaces kLibraryLines in B's context.
std::filesystem::path write_lockstep_round(const TempDir& dir, const std::string& name,
                                           const testing::ReadingsNoise& a,
                                           const testing::ReadingsNoise& b,
                                           const std::string& library_b = {}) {
    std::vector<unsigned> counts;
    for (unsigned n = 3; n <= 20; ++n) counts.push_back(n);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    dir.write(name + "/runner.txt",
              "schedule: lockstep\nfirst: A in odd rounds, B in even rounds\n");
    for (const auto& [side, noise] : {std::pair{"a", a}, std::pair{"b", b}}) {
        std::string context = kContextStart;
        const std::string crypto = "crypto: libsodium 1.0.18\n";
        context.insert(context.find(crypto) + crypto.size(),
                       std::string(side) == "b" && !library_b.empty() ? library_b : kLibraryLines);
        testing::write_readings_folder(
            dir, name + "/" + side + "/1", testing::readings_sweep(7, noise, counts, 500),
            context + "take_turns: yes\nclock_chain_adds: " + std::to_string(testing::kChainAdds) +
                "\ncanary: test canary\ncanary_ops: 64\nreference_exchanges: 1\n"
                "run_cpu_time: yes\nstarted: " +
                format_utc_time(now - std::chrono::hours(1)) +
                "\nfinished: " + format_utc_time(now) + "\n");
    }
    return dir.path() / name;
}

nlohmann::json json_of(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{KEXBENCH_REPORT_BINARY, "--format", "json"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto result = run_program(command);
    EXPECT_EQ(result.status, 0) << result.err;
    return nlohmann::json::parse(result.out);
}

// B's code costs 1.3 times A's on a quiet core, and the host's contended stretches slow B's runs
// by 80 % where they slow A's by 40 %: by raw pairs the ratio depends on how much of the round was
// contended; through each side's own reference, whose code is its runs', it is the quiet 1.3.
TEST(CoreCyclesCli, ALockstepPairOfDifferentCodeIsJudgedAtTheQuietState) {
    const TempDir dir;
    testing::ReadingsNoise a = lockstep_noise();
    a.contended_share = 0.5;
    testing::ReadingsNoise b = a;
    b.cost_factor = 1.3;
    b.contended_slowdown = 0.8;
    const auto round = write_lockstep_round(dir, "ab", a, b);
    const auto json = json_of({(round / "a").string(), (round / "b").string()});
    EXPECT_EQ(json["paired"], true);
    EXPECT_EQ(json["judged"], "quiet_state");
    EXPECT_NEAR(json["derivation_ratio"].get<double>(), 1.3, 0.013);
    for (const auto& row : json["comparison"])
        EXPECT_NEAR(row["change_percent"].get<double>(), 30, 1.5) << row["parties"];
    // In counter ticks the same round is judged by raw pairs, and the answer is the host's.
    const auto ticks =
        json_of({(round / "a").string(), (round / "b").string(), "--unit", "cycles"});
    EXPECT_EQ(ticks["judged"], "pairs");
    EXPECT_GT(ticks["derivation_ratio"].get<double>(), 1.36);

    // B's reference cheaper than A's is as far apart: at the quiet state too.
    testing::ReadingsNoise costly = b;
    costly.cost_factor = 1.3;
    const auto reversed = write_lockstep_round(dir, "ba", costly, a);
    const auto ba = json_of({(reversed / "a").string(), (reversed / "b").string()});
    EXPECT_EQ(ba["judged"], "quiet_state");
    EXPECT_NEAR(ba["derivation_ratio"].get<double>(), 1 / 1.3, 0.01);

    // The same code on both sides is judged by raw pairs, and finds no change.
    const auto same = write_lockstep_round(dir, "aa", a, a);
    const auto aa = json_of({(same / "a").string(), (same / "b").string()});
    EXPECT_EQ(aa["judged"], "pairs");
    EXPECT_NEAR(aa["derivation_ratio"].get<double>(), 1, 1e-4);
}

// Raw pairs leave out a pair whose run on either side shared its CPU: here 60 % of B's runs at
// N = 10 took twice their CPU time, which the pairs' median would otherwise follow.
TEST(CoreCyclesCli, RawPairsLeaveOutThePreemptedRuns) {
    const TempDir dir;
    testing::ReadingsNoise a = lockstep_noise();
    testing::ReadingsNoise b = a;
    b.preempted_counts = {10};
    b.preempted_share = 0.6;
    const auto round = write_lockstep_round(dir, "aa", a, b);
    const auto json = json_of({(round / "a").string(), (round / "b").string()});
    EXPECT_EQ(json["judged"], "pairs");
    for (const auto& row : json["comparison"])
        EXPECT_NEAR(row["change_percent"].get<double>(), 0, 0.5) << row["parties"];
}

// CPU times no thread reads: on every line (ten times the ticks' time, or 0), the sweep's CPU
// times cannot be trusted, and the preemption check is unavailable (preempted_runs null, not the
// "keep the CPU to itself" of a sweep all preempted); on one line, that run alone is left out.
TEST(CoreCyclesCli, ImpossibleCpuTimesSwitchThePreemptionCheckOffOrLeaveTheirRunOut) {
    testing::ReadingsNoise noise = lockstep_noise();
    noise.reference_cpu_time = true;
    noise.preempted_counts = {10};
    noise.preempted_share = 0.3;
    std::vector<unsigned> counts;
    for (unsigned n = 3; n <= 20; ++n) counts.push_back(n);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const std::string context =
        std::string(kContextStart) + "clock_chain_adds: " + std::to_string(testing::kChainAdds) +
        "\ncanary: test canary\ncanary_ops: 64\nreference_exchanges: 1\nrun_cpu_time: yes\n"
        "started: " +
        format_utc_time(now - std::chrono::hours(1)) + "\nfinished: " + format_utc_time(now) + "\n";
    struct Case {
        const char* name;
        void (*plant)(unsigned parties, std::size_t run, RunReading&);
        bool check_available;
        std::string finding;  // part of the inconsistent_context finding; empty: none
    };
    const Case cases[] = {
        {"as_written", [](unsigned, std::size_t, RunReading&) {}, true, ""},
        {"ten_times", [](unsigned, std::size_t, RunReading& r) { *r.cpu_microseconds *= 10; },
         false, "3.readings.txt line 1: the run's CPU time, "},
        {"zero",
         [](unsigned, std::size_t, RunReading& r) {
             r.cpu_microseconds = 0;
             r.reference_cpu_microseconds = 0;
         },
         false, "cannot be trusted"},
        {"one_line",
         [](unsigned parties, std::size_t run, RunReading& r) {
             if (parties == 7 && run == 3) r.cpu_microseconds = 0;
         },
         true, "7.readings.txt line 4: the run's CPU time, 0 µs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        testing::ReadingsSweep sweep = testing::readings_sweep(9, noise, counts, 500);
        for (auto& [parties, readings] : sweep.readings)
            for (std::size_t run = 0; run < readings.size(); ++run)
                c.plant(parties, run, readings[run]);
        testing::write_readings_folder(dir, "s", sweep, context);
        const auto result =
            run_program({KEXBENCH_REPORT_BINARY, "--format", "json", (dir.path() / "s").string()});
        ASSERT_EQ(result.status, 0) << result.err;
        const auto json = nlohmann::json::parse(result.out);
        bool preempted_finding = false, impossible_finding = false;
        for (const auto& finding : json["warnings"]) {
            preempted_finding = preempted_finding || finding["kind"] == "preempted_runs";
            if (finding["kind"] != "inconsistent_context") continue;
            impossible_finding = true;
            EXPECT_NE(finding["message"].get<std::string>().find(c.finding), std::string::npos)
                << finding["message"];
            EXPECT_EQ(finding["severity"], c.check_available ? "note" : "warning");
        }
        EXPECT_EQ(impossible_finding, !c.finding.empty());
        EXPECT_EQ(preempted_finding, c.check_available);
        // Only the real preemption at N = 10 (30 % of its runs) asks for a quieter CPU.
        EXPECT_EQ(result.err.find("keep the sweep's CPU to itself") != std::string::npos,
                  c.check_available)
            << result.err;
        for (const auto& count : json["counts"]) {
            const unsigned parties = count["parties"];
            if (!c.check_available) {
                EXPECT_TRUE(count["preempted_runs"].is_null()) << parties;
                EXPECT_EQ(count["kept_runs"], 500) << parties;
                continue;
            }
            const std::size_t preempted = count["preempted_runs"];
            EXPECT_EQ(preempted > 100, parties == 10) << parties;
            EXPECT_EQ(count["kept_runs"].get<std::size_t>(),
                      500 - preempted - (std::string(c.name) == "one_line" && parties == 7))
                << parties;
        }
    }
}

// A count that kept too few runs to itself has no estimate, yet every output shows it with why,
// and a comparison names it rather than calling it missing.
TEST(CoreCyclesCli, ACountWithoutAnEstimateIsShownEverywhereWithWhy) {
    const TempDir dir;
    const testing::ReadingsNoise a = lockstep_noise();
    testing::ReadingsNoise b = a;
    b.preempted_counts = {20};
    b.preempted_share = 0.95;
    const auto round = write_lockstep_round(dir, "ab", a, b);
    const std::string sweep = (round / "b" / "1").string();
    const auto json = json_of({sweep});
    const auto& last = json["counts"].back();
    ASSERT_EQ(last["parties"], 20);
    EXPECT_TRUE(last["estimate"].is_null());
    EXPECT_EQ(last["runs"], 500);
    const int kept = last["kept_runs"].get<int>();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 50);
    EXPECT_EQ(last["preempted_runs"], 500 - kept);
    const std::string why = "no estimate: " + std::to_string(kept) + " of 500 runs unpreempted";
    EXPECT_EQ(last["no_estimate"], why);
    EXPECT_TRUE(json["counts"].front()["no_estimate"].is_null());
    EXPECT_EQ(json["counts"].size(), 18u);

    const auto text = run_program({KEXBENCH_REPORT_BINARY, sweep});
    EXPECT_NE(text.out.find(why), std::string::npos) << text.out;
    const auto csv = run_program({KEXBENCH_REPORT_BINARY, "--format", "csv", sweep});
    EXPECT_NE(csv.out.find(",preempted_runs,kept_runs\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("\n20,,,,,500,"), std::string::npos) << csv.out;
    // Appended, not concatenated: GCC 12 warns falsely on the latter.
    std::string tail = ",";
    tail += std::to_string(500 - kept);
    tail += ',';
    tail += std::to_string(kept);
    tail += "\r\n";
    EXPECT_NE(csv.out.find(tail), std::string::npos) << csv.out;
    const auto bmf =
        nlohmann::json::parse(run_program({KEXBENCH_REPORT_BINARY, "--format", "bmf", sweep}).out);
    EXPECT_EQ(bmf["kexbench/N=20"], nlohmann::json({{"kept_runs", {{"value", kept}}}}));
    const auto github = nlohmann::json::parse(
        run_program({KEXBENCH_REPORT_BINARY, "--format", "github-benchmark", sweep}).out);
    for (const auto& entry : github)
        EXPECT_NE(entry["extra"].get<std::string>().find("kexbench/N=20: " + why),
                  std::string::npos)
            << entry["name"];
    const auto chart = dir.path() / "chart.svg";
    EXPECT_EQ(run_program({KEXBENCH_REPORT_BINARY, "--svg", chart.string(), sweep}).status, 0);
    EXPECT_NE(testing::slurp(chart).find("N = 20: " + why), std::string::npos);

    const auto compared =
        run_program({KEXBENCH_REPORT_BINARY, (round / "a").string(), (round / "b").string()});
    EXPECT_NE(compared.out.find("N = 20 in B: " + why + ", so it is not compared"),
              std::string::npos)
        << compared.out;
    EXPECT_EQ(compared.out.find("missing from a sweep"), std::string::npos) << compared.out;
    EXPECT_EQ(compared.out.find("only in A"), std::string::npos) << compared.out;
    // Two sweeps compared as such leave it out of the geomean, and say why.
    const auto sweeps = run_program({KEXBENCH_REPORT_BINARY, (round / "a" / "1").string(), sweep});
    EXPECT_NE(sweeps.out.find("(N = 20 without an estimate"), std::string::npos) << sweeps.out;
    EXPECT_EQ(sweeps.out.find("missing from a sweep"), std::string::npos) << sweeps.out;
}

// Two sides that claim one build, in lockstep on one CPU, whose levels differ beyond their
// intervals: a warning naming both sweeps, which --strict stops on.
TEST(CoreCyclesCli, LockstepSidesOfOneBuildWhoseLevelsDisagreeAreAWarning) {
    const TempDir dir;
    // B dearer or cheaper by 2 %, as a preloaded library would make it, unseen by context.txt.
    for (const double factor : {1.02, 1 / 1.02}) {
        testing::ReadingsNoise a = lockstep_noise();
        testing::ReadingsNoise b = a;
        b.cost_factor = factor;
        const auto round = write_lockstep_round(dir, factor > 1 ? "ab" : "ba", a, b);
        const auto result =
            run_program({KEXBENCH_REPORT_BINARY, (round / "a").string(), (round / "b").string()});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find((round / "a" / "1").string() + " and " +
                                  (round / "b" / "1").string() + " claim the same build"),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("reference levels are 2.0"), std::string::npos) << result.err;
        EXPECT_EQ(run_program({KEXBENCH_REPORT_BINARY, "--strict", (round / "a").string(),
                               (round / "b").string()})
                      .status,
                  1);
    }
}

// The same levels apart, but B's context says it ran the library's portable code, or a library
// file of another digest: the sides claim two codes, so their levels may differ, and no warning
// says they claim one build.
TEST(CoreCyclesCli, LockstepSidesThatRanDifferentX25519CodeClaimNoOneBuild) {
    const TempDir dir;
    testing::ReadingsNoise a = lockstep_noise();
    testing::ReadingsNoise b = a;
    b.cost_factor = 1.02;
    std::string portable = kLibraryLines, rebuilt = kLibraryLines;
    portable.replace(portable.find("sandy2x (AVX"), 12, "ref10 (portable");
    rebuilt.replace(rebuilt.find("1111"), 4, "2222");
    for (const std::string& library_b : {portable, rebuilt}) {
        const auto round =
            write_lockstep_round(dir, library_b == portable ? "code" : "file", a, b, library_b);
        const auto result =
            run_program({KEXBENCH_REPORT_BINARY, (round / "a").string(), (round / "b").string()});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err.find("claim the same build"), std::string::npos)
            << library_b << result.err;
    }
}

TEST(CoreCyclesCli, ReadingsMakeCoreCyclesTheDefaultAndTicksStayAvailable) {
    const TempDir dir;
    const auto folder = write_sweep(dir, "s", 3.0e9).string();
    const auto core = json_of({folder});
    EXPECT_EQ(core["unit"], "core_cycles");
    EXPECT_EQ(core["context"][0]["readings"], true);
    const auto& three = core["counts"][0];
    EXPECT_EQ(three["runs"], 500);
    // The fixture's contended stretches are whole hundreds of runs.
    EXPECT_EQ(three["quiet_runs"].get<int>() % 100, 0);
    EXPECT_LT(three["quiet_runs"].get<int>(), 500);
    EXPECT_NEAR(three["core_hz"].get<double>() / 3.0e9, 1, 0.001);
    EXPECT_NEAR(core["model"]["derivation"].get<double>() / 80'000, 1, 0.01);

    const auto ticks = json_of({folder, "--unit", "cycles"});
    EXPECT_EQ(ticks["unit"], "cycles");
    EXPECT_FALSE(ticks["counts"][0].contains("quiet_runs"));
    // At 3 GHz a core cycle lasts 2.6 / 3 counter ticks.
    EXPECT_NEAR(ticks["model"]["derivation"].get<double>() / (80'000 * 2.6 / 3.0), 1, 0.01);

    const auto text = run_program({KEXBENCH_REPORT_BINARY, folder});
    EXPECT_NE(text.out.find("unit: core cycles"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("core GHz"), std::string::npos);
    EXPECT_NE(text.out.find("one derivation (b):           80.0"), std::string::npos) << text.out;
    EXPECT_EQ(text.err, "");
}

// With the reference column, each run counts through the reference read before it: counts the
// canary cannot explain (here 7 to 9, 30 % slow throughout) keep their cost, and the JSON says
// which statistic the estimates are and each sweep's level.
TEST(CoreCyclesCli, WithTheReferenceEstimatesAreMediansThroughItAndSayTheLevel) {
    const TempDir dir;
    const auto folder = write_sweep(dir, "r", 3.0e9, true, 3, true).string();
    const auto json = json_of({folder});
    EXPECT_EQ(json["unit"], "core_cycles");
    EXPECT_EQ(json["model"]["statistic"], "ref_median");
    EXPECT_NEAR(json["context"][0]["reference_cycles"].get<double>() / testing::kReferenceCycles, 1,
                0.002);
    EXPECT_EQ(json["context"][0]["context"]["reference_exchanges"], 1);
    for (const auto& count : json["counts"]) {
        EXPECT_EQ(count["kept_runs"], 500);
        EXPECT_NEAR(
            count["estimate"].get<double>() / testing::model_cost(count["parties"].get<unsigned>()),
            1, 0.01)
            << count["parties"];
    }
    EXPECT_NEAR(json["model"]["derivation"].get<double>() / 80'000, 1, 0.01);
    const auto text = run_program({KEXBENCH_REPORT_BINARY, folder});
    EXPECT_NE(text.out.find("ref_median"), std::string::npos) << text.out;
    // Lines wrap at 100 columns.
    EXPECT_NE(text.out.find("core cycles (95% interval +-0.0"), std::string::npos) << text.out;
    // The run trace shows the runs through the reference, as the estimates: its title says so.
    const std::string chart = (dir.path() / "r.svg").string();
    EXPECT_EQ(run_program({KEXBENCH_REPORT_BINARY, folder, "--svg", chart}).status, 0);
    std::ifstream svg(chart);
    const std::string drawn((std::istreambuf_iterator<char>(svg)),
                            std::istreambuf_iterator<char>());
    EXPECT_NE(drawn.find("cost per key operation, through the reference as the estimates"),
              std::string::npos);

    // A level that its counts' references disagree on is a warning with its reach, which
    // --strict stops on: here the references of N = 12 to 20 ran 3 % slow.
    for (unsigned n = 12; n <= 20; ++n) {
        const auto path = std::filesystem::path(folder) / (std::to_string(n) + ".readings.txt");
        std::ifstream in(path);
        std::string line, slowed;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::uint64_t chain = 0, canary = 0, reference = 0;
            fields >> chain >> canary >> reference;
            std::string rest;
            std::getline(fields, rest);
            slowed += std::to_string(chain) + ' ' + std::to_string(canary) + ' ' +
                      std::to_string(reference * 103 / 100) + rest + '\n';
        }
        in.close();
        dir.write("r/" + std::to_string(n) + ".readings.txt", slowed);
    }
    const auto doubted = run_program({KEXBENCH_REPORT_BINARY, folder});
    EXPECT_EQ(doubted.status, 0);
    EXPECT_NE(doubted.err.find(folder + ": its reference level, "), std::string::npos)
        << doubted.err;
    EXPECT_NE(doubted.err.find(" core cycles, is uncertain by +-1."), std::string::npos)
        << doubted.err;
    EXPECT_EQ(run_program({KEXBENCH_REPORT_BINARY, folder, "--strict"}).status, 1);
    EXPECT_GT(json["context"][0]["references_near_level"].get<int>(), 100);

    // Against a side without the reference both sides fall back to their quiet runs' p1, so that
    // the two estimates are the same statistic.
    const auto plain = write_sweep(dir, "plain", 3.0e9, true, 4).string();
    const auto mixed = json_of({folder, plain});
    EXPECT_EQ(mixed["statistic"], "p1");
    EXPECT_TRUE(mixed["context"]["a"][0]["reference_cycles"].is_null());
    EXPECT_EQ(json_of({plain})["model"]["statistic"], "p1");
}

TEST(CoreCyclesCli, WithoutReadingsTheReportIsAsBeforeAndSaysWhyCoreCyclesAreNotAvailable) {
    const TempDir dir;
    const auto folder = write_sweep(dir, "old", 3.0e9, false).string();
    const auto json = json_of({folder});
    EXPECT_EQ(json["unit"], "both");
    EXPECT_EQ(json["context"][0]["readings"], false);
    EXPECT_EQ(json["warnings"].size(), 0u);
    const auto text = run_program({KEXBENCH_REPORT_BINARY, folder, "--unit", "cycles"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("unit: cycles of the time-stamp counter (counter ticks"),
              std::string::npos);
    EXPECT_NE(text.out.find("core cycles: not available (no core-clock readings: its context.txt "
                            "has no clock_chain_adds)"),
              std::string::npos)
        << text.out;

    const auto refused = run_program({KEXBENCH_REPORT_BINARY, folder, "--unit", "core-cycles"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "kexbench-report: --unit core-cycles: core cycles are not available: " + folder +
                  ": no core-clock readings: its context.txt has no clock_chain_adds; "
                  "use --unit cycles for counter ticks\n");
}

TEST(CoreCyclesCli, AComparisonNeedsTheReadingsOnBothSides) {
    const TempDir dir;
    const auto a = write_sweep(dir, "a", 2.6e9).string();
    const auto b = write_sweep(dir, "b", 3.1e9, true, 2).string();
    const auto old = write_sweep(dir, "old", 3.1e9, false).string();
    const auto both = json_of({a, b});
    EXPECT_EQ(both["unit"], "core_cycles");
    // The same work at another clock: no change in core cycles.
    EXPECT_NEAR(both["geomean_ratio"].get<double>(), 1, 0.01);
    EXPECT_NEAR(both["comparison"][0]["core_hz_b"].get<double>() / 3.1e9, 1, 0.001);
    EXPECT_TRUE(both["comparison"][0].contains("quiet_runs_a"));
    // In counter ticks the faster clock passes for a faster build.
    EXPECT_NEAR(json_of({a, b, "--unit", "cycles"})["geomean_ratio"].get<double>(), 2.6 / 3.1,
                0.01);

    EXPECT_EQ(json_of({a, old})["unit"], "both");
    const auto refused = run_program({KEXBENCH_REPORT_BINARY, a, old, "--unit", "core-cycles"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(old + ": no core-clock readings"), std::string::npos) << refused.err;
}

TEST(CoreCyclesCli, AMissingReadingsFileIsAWarningNamingItAndAMalformedOneAnError) {
    const TempDir dir;
    const auto folder = write_sweep(dir, "s", 3.0e9);
    std::filesystem::remove(folder / "5.readings.txt");
    const auto result = run_program({KEXBENCH_REPORT_BINARY, folder.string(), "--format", "json"});
    EXPECT_EQ(result.status, 0);
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["unit"], "both");
    EXPECT_EQ(json["context"][0]["readings"], false);
    ASSERT_EQ(json["warnings"].size(), 1u);
    EXPECT_EQ(json["warnings"][0]["kind"], "missing_readings");
    EXPECT_EQ(json["warnings"][0]["files"][0], (folder / "5.readings.txt").string());
    EXPECT_NE(result.err.find("warning: " + (folder / "context.txt").string() +
                              " says the core clock was read before every run (clock_chain_adds), "
                              "but 5.readings.txt is missing"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(run_program({KEXBENCH_REPORT_BINARY, folder.string(), "--strict"}).status, 1);

    dir.write("s/5.readings.txt", "100 5\n100 x\n");
    const auto malformed = run_program({KEXBENCH_REPORT_BINARY, folder.string()});
    EXPECT_EQ(malformed.status, 1);
    EXPECT_EQ(malformed.err, "kexbench-report: " + (folder / "5.readings.txt").string() +
                                 ": line 2: expected the canary's ticks (a decimal integer), found "
                                 "'x'\n");
}

// A result file cut short in a copy beside its full readings file: the rest is reported, in
// counter ticks, with a warning naming both files, and counter ticks need no readings at all.
TEST(CoreCyclesCli, AResultFileCutShortBesideItsReadingsIsAWarningNamingBothFiles) {
    const TempDir dir;
    const auto folder = write_sweep(dir, "s", 3.0e9);
    std::string half;
    for (int i = 0; i < 250; ++i) half += "100000,";
    dir.write("s/5.txt", half);
    const std::string readings = (folder / "5.readings.txt").string();
    const std::string result_file = (folder / "5.txt").string();
    const auto result = run_program({KEXBENCH_REPORT_BINARY, "--format", "json", folder.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("warning: " + readings + ": 500 lines, but " + result_file +
                              " has 250 runs (one line per run, in run order): these readings "
                              "are left out"),
              std::string::npos)
        << result.err;
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["unit"], "both");
    EXPECT_EQ(json["counts"].size(), 18u);
    EXPECT_EQ(json["context"][0]["readings"], false);
    bool named = false;
    for (const auto& warning : json["warnings"])
        if (warning["kind"] == "missing_readings")
            named = warning["files"] == nlohmann::json::array({readings, result_file});
    EXPECT_TRUE(named) << json["warnings"].dump();
    EXPECT_EQ(run_program({KEXBENCH_REPORT_BINARY, folder.string(), "--strict"}).status, 1);
    const auto ticks = run_program({KEXBENCH_REPORT_BINARY, folder.string(), "--unit", "cycles"});
    EXPECT_EQ(ticks.status, 0) << ticks.err;
    const auto core =
        run_program({KEXBENCH_REPORT_BINARY, folder.string(), "--unit", "core-cycles"});
    EXPECT_EQ(core.status, 2);
    EXPECT_NE(core.err.find(readings + ": does not match its result file line for line"),
              std::string::npos)
        << core.err;
}

}  // namespace
}  // namespace kexbench::report
