// run_sweep against a fake run, a fake process CPU clock and a virtual cycle counter, each moved
// by known amounts per run, so that every figure on standard output and every cycle file has one
// exact expected value. The turn is taken and given, and the core clock read, by fakes that move
// the counter and the CPU clock by far more than a run, so any of it inside a window would show in
// the figures. Standard
// output is watched write by write, to see each cycle file as it was when its "Wrote to" line
// came out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "formats/readings_format.hpp"
#include "party.hpp"
#include "progress.hpp"
#include "sweep.hpp"
#include "temp_dir.hpp"
#include "virtual_cycle_counter.hpp"

using namespace kexbench::bench;

namespace {

// Run i of party count P: the driver's window around it, the window it stores (narrower, as the
// real one leaves out allocation and teardown), and its CPU time.
std::uint64_t driver_window_cycles(int parties, int run) { return 1000u * parties + run; }
// The readings taken before run i of the sweep (0 ... 17999); some without a canary.
kexbench::formats::RunReading readings_before(std::size_t sweep_run) {
    return {50000u + sweep_run, sweep_run % 5 == 0 ? 0u : 9000u + sweep_run, 12000u + sweep_run};
}
std::uint64_t stored_window_cycles(int parties, int run) { return 100u * parties + run; }
std::int64_t cpu_microseconds(int parties) { return parties; }

constexpr std::uint64_t TURN_CYCLES = 1ull << 32;
constexpr std::int64_t TURN_CPU_MICROSECONDS = 1000000;

// The reference's CPU time after run i of the sweep: unlike any other step's, and on every
// fourth run far below its ticks' time, so that the reference alone looks preempted there.
std::int64_t reference_cpu_microseconds(std::size_t sweep_run) {
    return sweep_run % 4 == 0 ? 7
                              : 2 * TURN_CPU_MICROSECONDS + static_cast<std::int64_t>(sweep_run);
}

std::int64_t fake_cpu_clock = 0;
std::vector<std::pair<int, int>> runs_seen;  // (party count, run index) of every call
// One letter per event: W wait for the turn, R core-clock readings, C CPU clock read, P run, X the
// reference after it, G give the turn (L the last one of the sweep).
std::string events;
// In the processes of the two-partner test: where each run writes its process's letter.
int run_log_fd = -1;
char run_log_letter = '?';

}  // namespace

// The process CPU-time clock the driver reads, in microseconds: defined in this program, it takes
// the C library's place for the driver's calls.
extern "C" std::clock_t clock() noexcept {
    events += 'C';
    return static_cast<std::clock_t>(fake_cpu_clock);
}

// Stands in for the measured run, whose own window (allocation and teardown included) is tested
// on its own.
int kexbench::bench::run_protocol(int party_count, std::uint64_t* cycle_results, int run_index) {
    events += 'P';
    runs_seen.emplace_back(party_count, run_index);
    VirtualCycleCounter::advance(driver_window_cycles(party_count, run_index));
    fake_cpu_clock += cpu_microseconds(party_count);
    cycle_results[run_index] = stored_window_cycles(party_count, run_index);
    if (run_log_fd >= 0 && write(run_log_fd, &run_log_letter, 1) != 1) std::abort();
    return 0;
}

namespace {

// Collects what the sweep writes to standard output and, whenever a "Wrote to NAME" line is
// complete, reads NAME as it is at that moment.
struct StdoutWatch {
    std::string text;
    std::size_t scanned = 0;
    std::vector<std::pair<std::string, std::string>> files_when_announced;
};

ssize_t watch_write(void* cookie, const char* data, std::size_t size) {
    auto& watch = *static_cast<StdoutWatch*>(cookie);
    watch.text.append(data, size);
    for (;;) {
        const std::size_t line_end = watch.text.find('\n', watch.scanned);
        if (line_end == std::string::npos) break;
        const std::string line = watch.text.substr(watch.scanned, line_end - watch.scanned);
        watch.scanned = line_end + 1;
        const std::string prefix = "Wrote to ";
        if (line.rfind(prefix, 0) != 0) continue;
        const std::string name = line.substr(prefix.size());
        watch.files_when_announced.emplace_back(
            name, std::filesystem::exists(name) ? read_file(name) : "(no such file)");
    }
    return static_cast<ssize_t>(size);
}

// Points stdout at an unbuffered watch, so that every printf reaches it at once.
class WatchedStdout {
  public:
    explicit WatchedStdout(StdoutWatch& watch) : saved_(stdout) {
        std::fflush(stdout);
        stream_ = fopencookie(&watch, "w", {nullptr, watch_write, nullptr, nullptr});
        std::setvbuf(stream_, nullptr, _IONBF, 0);
        stdout = stream_;
    }
    ~WatchedStdout() {
        stdout = saved_;
        std::fclose(stream_);
    }
    WatchedStdout(const WatchedStdout&) = delete;
    WatchedStdout& operator=(const WatchedStdout&) = delete;

  private:
    std::FILE* saved_;
    std::FILE* stream_;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string expected_cycle_file(int parties) {
    std::string content;
    for (int run = 0; run < RUNS; ++run) {
        content += std::to_string(stored_window_cycles(parties, run)) + ",";
    }
    return content;
}

// What was complete when the turn was given after the last run of a count.
struct CountAtTurn {
    std::string cycle_file;
    std::string readings_file;
    bool summary_printed;
};

std::string file_or_none(const std::string& name) {
    return std::filesystem::exists(name) ? read_file(name) : "(no such file)";
}

std::string expected_readings_file(int parties) {
    std::string content;
    for (int run = 0; run < RUNS; ++run) {
        const kexbench::formats::RunReading r =
            readings_before(static_cast<std::size_t>((parties - 3) * RUNS + run));
        content += std::to_string(r.chain_ticks) + " " + std::to_string(r.canary_ticks) + " " +
                   std::to_string(r.reference_ticks) + " " +
                   std::to_string(cpu_microseconds(parties)) + " " +
                   std::to_string(reference_cpu_microseconds(
                       static_cast<std::size_t>((parties - 3) * RUNS + run))) +
                   "\n";
    }
    return content;
}

kexbench::formats::RunReading costly_readings() {
    events += 'R';
    VirtualCycleCounter::advance(TURN_CYCLES);
    fake_cpu_clock += TURN_CPU_MICROSECONDS;
    kexbench::formats::RunReading readings = readings_before(runs_seen.size());
    readings.reference_ticks = 0;  // read after the run
    return readings;
}

std::uint64_t costly_reference() {
    events += 'X';
    VirtualCycleCounter::advance(TURN_CYCLES);
    fake_cpu_clock += reference_cpu_microseconds(runs_seen.size() - 1);
    return readings_before(runs_seen.size() - 1).reference_ticks;
}

class Sweep : public ::testing::Test {
  protected:
    static SweepHooks costly_turns() {
        SweepHooks hooks;
        hooks.read_core_clock = costly_readings;
        hooks.read_reference = costly_reference;
        hooks.wait_for_turn = [] {
            events += 'W';
            VirtualCycleCounter::advance(TURN_CYCLES);
            fake_cpu_clock += TURN_CPU_MICROSECONDS;
            return TurnOutcome{true, ""};
        };
        hooks.give_turn = [](bool last_run_of_sweep) {
            events += last_run_of_sweep ? 'L' : 'G';
            VirtualCycleCounter::advance(TURN_CYCLES);
            fake_cpu_clock += TURN_CPU_MICROSECONDS;
            const auto [parties, run] = runs_seen.back();
            if (run == RUNS - 1) {
                const std::string p = std::to_string(parties);
                counts_at_turn->push_back(
                    {file_or_none(p + ".txt"), file_or_none(p + ".readings.txt"),
                     watch->text.find("PARTIES: " + p + ".\n") != std::string::npos});
            }
            return TurnOutcome{true, ""};
        };
        return hooks;
    }

    static void SetUpTestSuite() {
        dir = new TempDir;
        watch = new StdoutWatch;
        counts_at_turn = new std::vector<CountAtTurn>;
        tally = new PreemptedRuns{kTallyCounterHz, 0, {}};
        runs_seen.clear();
        runs_seen.reserve(18 * RUNS);
        events.clear();
        events.reserve(18 * RUNS * 5);
        fake_cpu_clock = 0;
        in_directory(dir->path, [] {
            const VirtualCycleCounter counter(1ull << 40);
            if (!counter.active()) {
                unavailable = counter.unavailable_reason();
                return;
            }
            const WatchedStdout redirect(*watch);
            ProgressMeter progress = progress_start(stderr, false);
            status = run_sweep(progress, costly_turns(), tally);
        });
    }
    static void TearDownTestSuite() {
        delete dir;
        delete watch;
        delete counts_at_turn;
        delete tally;
    }
    void SetUp() override {
        if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    }

    static inline TempDir* dir = nullptr;
    static inline StdoutWatch* watch = nullptr;
    static inline std::vector<CountAtTurn>* counts_at_turn = nullptr;
    // At 20 MHz some runs of N = 3 to 5 last no longer than their CPU time allows, and the
    // rest of the sweep looks preempted: the tally must follow each run's own two windows.
    static constexpr double kTallyCounterHz = 20e6;
    static inline PreemptedRuns* tally = nullptr;
    static inline std::string unavailable;
    static inline int status = -1;
};

TEST_F(Sweep, RunsEveryCountThousandTimesWithItsOwnIndex) {
    EXPECT_EQ(status, 0);
    std::vector<std::pair<int, int>> expected;
    for (int parties = 3; parties <= 20; ++parties)
        for (int run = 0; run < RUNS; ++run) expected.emplace_back(parties, run);
    EXPECT_TRUE(runs_seen == expected) << "the sweep called run_protocol " << runs_seen.size()
                                       << " times, not with (3, 0) ... (20, 999) in order";
}

// Total and Avg: this count's CPU time (P microseconds a run), in seconds. Cycles: the driver's
// own windows, cumulative over the sweep; COV: that divided by the 18000 runs of the sweep.
TEST_F(Sweep, EveryBlockShowsThisCountsTimeAndTheSweepsCycles) {
    const std::vector<std::string> lines = lines_of(watch->text);
    ASSERT_EQ(lines.size(), 18u * 6) << watch->text;
    std::uint64_t cycles_so_far = 0;
    for (int parties = 3; parties <= 20; ++parties) {
        for (int run = 0; run < RUNS; ++run) cycles_so_far += driver_window_cycles(parties, run);
        const std::string p = std::to_string(parties);
        const std::size_t first = 6 * static_cast<std::size_t>(parties - 3);
        EXPECT_EQ(lines[first], "Wrote to " + p + ".txt");
        EXPECT_EQ(lines[first + 1], "PARTIES: " + p + ".");
        EXPECT_EQ(lines[first + 2], "There was 0.000000 percentage failures.");
        char time_line[80];
        std::snprintf(time_line, sizeof time_line, "Total: %.6f. Avg %.6fs on average.",
                      parties * 1000 / 1e6, parties / 1e6);
        EXPECT_EQ(lines[first + 3], time_line);
        const std::string cycles_prefix = "Cycles: " + std::to_string(cycles_so_far) + ", COV: ";
        EXPECT_EQ(lines[first + 4].substr(0, cycles_prefix.size()), cycles_prefix);
        const double cov = std::stod(lines[first + 4].substr(lines[first + 4].find("COV: ") + 5));
        EXPECT_NEAR(cov, cycles_so_far / 18000.0, cycles_so_far / 18000.0 * 1e-6) << p;
        EXPECT_EQ(lines[first + 5], "");
    }
}

TEST_F(Sweep, EachFileHoldsTheStoredWindowsInRunOrder) {
    for (int parties = 3; parties <= 20; ++parties) {
        const std::string name = std::to_string(parties) + ".txt";
        EXPECT_EQ(read_file(dir->path / name), expected_cycle_file(parties)) << name;
    }
}

// A run counts as preempted by its stored window against the CPU time the driver measured around
// it, or by its reference's ticks against the reference's CPU time; the readings and turns
// before and after them, which cost CPU time too, do not enter.
TEST_F(Sweep, CountsThePreemptedRunsFromEachRunsStoredWindowAndCpuTime) {
    std::uint64_t expected = 0, by_run_alone = 0;
    std::string counts;
    for (int parties = 3; parties <= 20; ++parties) {
        std::uint64_t in_count = 0;
        for (int run = 0; run < RUNS; ++run) {
            const auto sweep_run = static_cast<std::size_t>((parties - 3) * RUNS + run);
            const bool run_shared = kexbench::formats::run_preempted(
                stored_window_cycles(parties, run),
                static_cast<std::uint64_t>(cpu_microseconds(parties)), kTallyCounterHz);
            by_run_alone += run_shared;
            in_count +=
                run_shared || kexbench::formats::run_preempted(
                                  readings_before(sweep_run).reference_ticks,
                                  static_cast<std::uint64_t>(reference_cpu_microseconds(sweep_run)),
                                  kTallyCounterHz);
        }
        if (in_count > 0) counts += (counts.empty() ? "" : ", ") + std::to_string(parties);
        expected += in_count;
    }
    ASSERT_GT(expected, by_run_alone) << "no run whose reference alone shared the CPU";
    ASSERT_LT(expected, 18u * RUNS);
    EXPECT_EQ(tally->runs, expected);
    EXPECT_EQ(tally->party_counts, counts);
    const std::string warning = preempted_runs_warning(*tally);
    EXPECT_EQ(warning.rfind("kexbench: warning: " + std::to_string(expected) +
                                " runs were preempted (at N = 3, 4, 5, 6",
                            0),
              0u)
        << warning;
    EXPECT_EQ(preempted_runs_warning({kTallyCounterHz, 0, {}}), "");
}

TEST_F(Sweep, EachFileIsCompleteWhenItsWroteLineAppears) {
    ASSERT_EQ(watch->files_when_announced.size(), 18u);
    for (int parties = 3; parties <= 20; ++parties) {
        const auto& [name, content] = watch->files_when_announced[parties - 3];
        EXPECT_EQ(name, std::to_string(parties) + ".txt");
        EXPECT_TRUE(content == expected_cycle_file(parties))
            << name << " held " << content.size() << " bytes of "
            << expected_cycle_file(parties).size() << " when announced: " << content.substr(0, 60);
    }
}

// The turn is waited for before anything of the run, and the core clock read after it, before the
// run's CPU clock and counter readings and the allocations inside run_protocol; the reference
// right after the run's CPU clock closes its window, and the CPU clock once more after it (the
// readings file's last column: the reference's fake CPU time exactly, nothing of the run or the
// turns); the turn is given after all of it, once a count's files and summary are out.
TEST_F(Sweep, TakesTheTurnBeforeEachRunAndGivesItAfterEverythingThatFollows) {
    std::string expected;
    for (int parties = 3; parties <= 20; ++parties) {
        for (int run = 0; run < RUNS; ++run) {
            expected += "WRCPCXC";
            expected += parties == 20 && run == RUNS - 1 ? 'L' : 'G';
        }
    }
    ASSERT_EQ(events.size(), expected.size());
    const auto mismatch = std::mismatch(events.begin(), events.end(), expected.begin());
    EXPECT_TRUE(mismatch.first == events.end())
        << "event " << (mismatch.first - events.begin()) << ": "
        << std::string(mismatch.first,
                       mismatch.first + std::min<long>(12, events.end() - mismatch.first))
        << " instead of " << std::string(mismatch.second, mismatch.second + 12);
    ASSERT_EQ(counts_at_turn->size(), 18u);
    for (int parties = 3; parties <= 20; ++parties) {
        const CountAtTurn& at_turn = (*counts_at_turn)[parties - 3];
        EXPECT_TRUE(at_turn.cycle_file == expected_cycle_file(parties)) << parties << ".txt";
        EXPECT_TRUE(at_turn.readings_file == expected_readings_file(parties))
            << parties << ".readings.txt";
        EXPECT_TRUE(at_turn.summary_printed) << parties;
    }
}

TEST_F(Sweep, EachCountsReadingsFileHoldsTheReadingsBeforeEachRunInRunOrder) {
    for (int parties = 3; parties <= 20; ++parties) {
        const std::string name = std::to_string(parties) + ".readings.txt";
        EXPECT_TRUE(read_file(dir->path / name) == expected_readings_file(parties)) << name;
    }
}

// Standard error of the calling process, sent to a file while it lives.
class CapturedStderr {
  public:
    explicit CapturedStderr(const std::filesystem::path& file) : path_(file) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~CapturedStderr() { restore(); }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;
    std::string text() {
        restore();
        return read_file(path_);
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::filesystem::path path_;
    int saved_ = -1;
};

struct PipePair {
    PipePair() {
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    }
    ~PipePair() {
        for (const int fd : fds)
            if (fd >= 0) close(fd);
    }
    PipePair(const PipePair&) = delete;
    PipePair& operator=(const PipePair&) = delete;
    int fds[2];
    int& read_end() { return fds[0]; }
    int& write_end() { return fds[1]; }
};

constexpr int TEST_TURN_TIMEOUT_MILLISECONDS = 5000;

// A partner that closes its end in the middle of count 4 (after 1500 turns): the sweep stops
// with the descriptor named, status 1, the finished count's file and none for count 4.
TEST(SweepTakingTurns, StopsWithoutTheFileOfTheCountInProgressWhenThePartnerGoesAway) {
    TempDir dir;
    PipePair to_sweep, from_sweep;
    // The partner goes second: it grants turn 1, 3, 5, ... and reads the sweep's 2, 4, 6, ...
    int turns_back_in_order = 0;
    std::thread partner([&] {
        for (int turn = 1; turn < 3000; turn += 2) {
            const auto grant = static_cast<unsigned char>(turn % 256);
            unsigned char back = 0;
            if (write(to_sweep.write_end(), &grant, 1) != 1 ||
                read(from_sweep.read_end(), &back, 1) != 1) {
                break;
            }
            if (back == static_cast<unsigned char>((turn + 1) % 256)) ++turns_back_in_order;
        }
        close(std::exchange(to_sweep.write_end(), -1));
    });
    TurnTaker turns({to_sweep.read_end(), from_sweep.write_end()}, TEST_TURN_TIMEOUT_MILLISECONDS);
    runs_seen.clear();
    int status = -1;
    std::string error_output;
    in_directory(dir.path, [&] {
        StdoutWatch watch;
        const WatchedStdout redirect(watch);
        CapturedStderr captured(dir.path.parent_path() /
                                (dir.path.filename().string() + ".stderr"));
        ProgressMeter progress = progress_start(stderr, false);
        status = run_sweep(progress, taking_turns(turns));
        error_output = captured.text();
    });
    partner.join();
    std::filesystem::remove(dir.path.parent_path() / (dir.path.filename().string() + ".stderr"));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(runs_seen.size(), 1500u);
    EXPECT_EQ(turns_back_in_order, 1500) << "one numbered byte per run";
    EXPECT_EQ(error_output, "kexbench: the partner closed fd " +
                                std::to_string(to_sweep.read_end()) +
                                " (end of file) instead of passing the turn; stopping\n");
    EXPECT_EQ(file_names(dir.path), (std::set<std::string>{"3.txt"}));
}

// Two processes, each a sweep connected crosswise to the other, take turns run by run to the
// end: 36000 runs in strict alternation, the first given to A, and both end with status 0 (the
// second to finish writes its last byte to a partner that has gone).
TEST(SweepTakingTurns, TwoPartnersAlternateRunByRunAndBothEndCleanly) {
    TempDir dir;
    const auto log_path = dir.path / "runs.log";
    const int log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(log_fd, 0);
    PipePair a_to_b, b_to_a;
    std::filesystem::create_directory(dir.path / "a");
    std::filesystem::create_directory(dir.path / "b");

    const auto start_partner = [&](char letter, int in_fd, int out_fd) {
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        if (child != 0) return child;
        std::signal(SIGPIPE, SIG_IGN);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) _exit(120);
        if (chdir((dir.path / std::string(1, letter)).c_str()) != 0) _exit(121);
        // Only the two ends of its own: a partner's end kept open here would hide its exit.
        for (const int fd : {a_to_b.fds[0], a_to_b.fds[1], b_to_a.fds[0], b_to_a.fds[1]}) {
            if (fd != in_fd && fd != out_fd) close(fd);
        }
        run_log_fd = log_fd;
        run_log_letter = letter;
        TurnTaker turns({in_fd, out_fd}, TEST_TURN_TIMEOUT_MILLISECONDS);
        ProgressMeter progress = progress_start(stderr, false);
        const int status = run_sweep(progress, taking_turns(turns));
        std::fflush(stdout);
        _exit(status);
    };
    const pid_t a = start_partner('a', b_to_a.read_end(), a_to_b.write_end());
    const pid_t b = start_partner('b', a_to_b.read_end(), b_to_a.write_end());
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // The runner's part: the first turn goes to A; then it keeps no end open.
    ASSERT_EQ(write(b_to_a.write_end(), &kFirstTurnByte, 1), 1);
    for (int& fd : a_to_b.fds) close(std::exchange(fd, -1));
    for (int& fd : b_to_a.fds) close(std::exchange(fd, -1));
    close(log_fd);

    int a_status = -1, b_status = -1;
    ASSERT_EQ(waitpid(a, &a_status, 0), a);
    ASSERT_EQ(waitpid(b, &b_status, 0), b);
    EXPECT_TRUE(WIFEXITED(a_status) && WEXITSTATUS(a_status) == 0) << "A: " << a_status;
    EXPECT_TRUE(WIFEXITED(b_status) && WEXITSTATUS(b_status) == 0) << "B: " << b_status;

    std::string expected;
    for (int run = 0; run < 18 * RUNS; ++run) expected += "ab";
    const std::string log = read_file(log_path);
    EXPECT_EQ(log.size(), expected.size());
    EXPECT_EQ(log.find_first_not_of("ab"), std::string::npos);
    EXPECT_TRUE(log == expected) << "not in strict alternation from A: " << log.substr(0, 40);
    std::set<std::string> every_file;
    for (int parties = 3; parties <= 20; ++parties)
        every_file.insert(std::to_string(parties) + ".txt");
    EXPECT_EQ(file_names(dir.path / "a"), every_file);
    EXPECT_EQ(file_names(dir.path / "b"), every_file);
}

// The readings file is written before the result file: when it cannot be, the count has neither,
// and the sweep stops naming it.
TEST(SweepReadings, AReadingsFileThatCannotBeWrittenStopsTheSweepBeforeTheResultFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.path / "5.readings.txt");
    const std::filesystem::path error_file =
        dir.path.parent_path() / (dir.path.filename().string() + ".err");
    SweepHooks hooks;
    hooks.read_core_clock = [] { return kexbench::formats::RunReading{1, 2, 3}; };
    int status = -1;
    std::string error_output;
    in_directory(dir.path, [&] {
        StdoutWatch watch;
        const WatchedStdout redirect(watch);
        CapturedStderr captured(error_file);
        ProgressMeter progress = progress_start(stderr, false);
        status = run_sweep(progress, hooks);
        error_output = captured.text();
    });
    std::filesystem::remove(error_file);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(error_output, "kexbench: cannot create 5.readings.txt: Is a directory\n");
    EXPECT_EQ(file_names(dir.path),
              (std::set<std::string>{"3.readings.txt", "3.txt", "4.readings.txt", "4.txt",
                                     "5.readings.txt"}));
}

}  // namespace
