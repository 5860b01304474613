// run_sweep against a fake run, a fake process CPU clock and a virtual cycle counter, each moved
// by known amounts per run, so that every figure on standard output and every cycle file has one
// exact expected value. Standard output is watched write by write, to see each cycle file as it
// was when its "Wrote to" line came out.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "party.hpp"
#include "progress.hpp"
#include "sweep.hpp"
#include "temp_dir.hpp"
#include "virtual_cycle_counter.hpp"

namespace {

// Run i of party count P: the driver's window around it, the window it stores (narrower, as the
// real one leaves out allocation and teardown), and its CPU time.
std::uint64_t driver_window_cycles(int parties, int run) { return 1000u * parties + run; }
std::uint64_t stored_window_cycles(int parties, int run) { return 100u * parties + run; }
std::int64_t cpu_microseconds(int parties) { return parties; }

std::int64_t fake_cpu_clock = 0;
std::vector<std::pair<int, int>> runs_seen;  // (party count, run index) of every call

}  // namespace

// The process CPU-time clock the driver reads, in microseconds: defined in this program, it takes
// the C library's place for the driver's calls.
extern "C" std::clock_t clock() noexcept { return static_cast<std::clock_t>(fake_cpu_clock); }

// Stands in for the measured run, whose own window is tested on its own.
int run_protocol(int party_count, std::uint64_t* cycle_results, int run_index) {
    runs_seen.emplace_back(party_count, run_index);
    virtual_cycle_counter::advance(driver_window_cycles(party_count, run_index));
    fake_cpu_clock += cpu_microseconds(party_count);
    cycle_results[run_index] = stored_window_cycles(party_count, run_index);
    return 0;
}

namespace {

// Collects what the sweep writes to standard output and, whenever a "Wrote to NAME" line is
// complete, reads NAME as it is at that moment.
struct stdout_watch {
    std::string text;
    std::size_t scanned = 0;
    std::vector<std::pair<std::string, std::string>> files_when_announced;
};

ssize_t watch_write(void* cookie, const char* data, std::size_t size) {
    auto& watch = *static_cast<stdout_watch*>(cookie);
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
class watched_stdout {
  public:
    explicit watched_stdout(stdout_watch& watch) : saved_(stdout) {
        std::fflush(stdout);
        stream_ = fopencookie(&watch, "w", {nullptr, watch_write, nullptr, nullptr});
        std::setvbuf(stream_, nullptr, _IONBF, 0);
        stdout = stream_;
    }
    ~watched_stdout() {
        stdout = saved_;
        std::fclose(stream_);
    }
    watched_stdout(const watched_stdout&) = delete;
    watched_stdout& operator=(const watched_stdout&) = delete;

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

class Sweep : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new temp_dir;
        watch = new stdout_watch;
        runs_seen.clear();
        runs_seen.reserve(18 * RUNS);
        fake_cpu_clock = 0;
        in_directory(dir->path, [] {
            const virtual_cycle_counter counter(1ull << 40);
            if (!counter.active()) {
                unavailable = counter.unavailable_reason();
                return;
            }
            const watched_stdout redirect(*watch);
            progress_meter progress = progress_start(stderr, false);
            status = run_sweep(progress);
        });
    }
    static void TearDownTestSuite() {
        delete dir;
        delete watch;
    }
    void SetUp() override {
        if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    }

    static inline temp_dir* dir = nullptr;
    static inline stdout_watch* watch = nullptr;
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

}  // namespace
