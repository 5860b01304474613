// The progress line as a terminal shows it: run_sweep with the progress line and standard output
// on one stream, as they share a terminal, played through a small model of a terminal line. The
// monotonic clock is a fake that each run moves by a tenth of a second, so the line is redrawn
// every few runs of every count; the runs themselves are a stand-in that costs nothing.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "party.hpp"
#include "progress.hpp"
#include "sweep.hpp"
#include "temp_dir.hpp"
#include "terminal_model.hpp"

using namespace kexbench::bench;

namespace {

bool fake_monotonic = false;
long long monotonic_ns = 0;
constexpr long long NS_PER_RUN = 100000000;

}  // namespace

// Every clock but a faked CLOCK_MONOTONIC is read from the kernel as usual.
extern "C" int clock_gettime(clockid_t clock, timespec* now) noexcept {
    if (fake_monotonic && clock == CLOCK_MONOTONIC) {
        now->tv_sec = static_cast<std::time_t>(monotonic_ns / 1000000000);
        now->tv_nsec = static_cast<long>(monotonic_ns % 1000000000);
        return 0;
    }
    return static_cast<int>(syscall(SYS_clock_gettime, clock, now));
}

int kexbench::bench::run_protocol(int, std::uint64_t* cycle_results, int run_index) {
    monotonic_ns += NS_PER_RUN;
    cycle_results[run_index] = 1;
    return 0;
}

namespace {

class ProgressOnATerminal : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* shared = open_memstream(&buffer, &size);
        std::FILE* saved_stdout = stdout;
        in_directory(dir->path, [&] {
            fake_monotonic = true;
            stdout = shared;
            ProgressMeter progress = progress_start(shared, true);
            status = run_sweep(progress);
            stdout = saved_stdout;
            fake_monotonic = false;
        });
        std::fclose(shared);
        screen = new TerminalModel;
        screen->play(std::string(buffer, size));
        std::free(buffer);
    }
    static void TearDownTestSuite() {
        delete dir;
        delete screen;
    }

    static inline TempDir* dir = nullptr;
    static inline TerminalModel* screen = nullptr;
    static inline int status = -1;
};

// The party count when `line` is exactly one progress text, else 0. (By hand: std::regex trips
// a false -Wmaybe-uninitialized in the sanitizer build.)
int progress_line_parties(const std::string& line) {
    int parties = 0, runs = 0, minutes = 0, seconds = 0, end = -1;
    if (std::sscanf(line.c_str(), "kexbench: %d parties, run %d/1000, %d:%d elapsed, %n", &parties,
                    &runs, &minutes, &seconds, &end) != 4 ||
        end < 0) {
        return 0;
    }
    char start[96];
    std::snprintf(start, sizeof start, "kexbench: %d parties, run %d/1000, %d:%02d elapsed, ",
                  parties, runs, minutes, seconds);
    const std::string rest = line.substr(static_cast<std::size_t>(end));
    int left_minutes = 0, left_seconds = 0;
    char left[48] = "estimating";
    if (rest != left) {
        if (std::sscanf(rest.c_str(), "about %d:%d left", &left_minutes, &left_seconds) != 2) {
            return 0;
        }
        std::snprintf(left, sizeof left, "about %d:%02d left", left_minutes, left_seconds);
    }
    return line == std::string(start) + left ? parties : 0;
}

// Each redraw starts at the line's start and replaces what was there, so the line never holds
// more than one progress text; and every count shows its progress.
TEST_F(ProgressOnATerminal, ShowsOneProgressLineAtATimeForEveryCount) {
    ASSERT_EQ(status, 0);
    EXPECT_EQ(screen->unexpected, "");
    std::vector<int> counts_shown;
    for (const std::string& shown : screen->shown_after_erase) {
        if (shown.empty()) continue;
        const int parties = progress_line_parties(shown);
        ASSERT_GT(parties, 0) << "the line read: " << shown;
        if (counts_shown.empty() || counts_shown.back() != parties) counts_shown.push_back(parties);
    }
    std::vector<int> every_count;
    for (int parties = kFirstPartyCount; parties <= kLastPartyCount; ++parties) {
        every_count.push_back(parties);
    }
    EXPECT_EQ(counts_shown, every_count);
}

// What stays on the terminal is standard output alone: each "Wrote to" line starts on a clean
// line, nothing of a progress line is left in or after any line, and none is left at the end.
TEST_F(ProgressOnATerminal, IsErasedBeforeEachWroteToLineAndLeavesNothingBehind) {
    ASSERT_EQ(screen->lines.size(), 18u * 6);
    for (int parties = kFirstPartyCount; parties <= kLastPartyCount; ++parties) {
        const std::size_t first = 6 * static_cast<std::size_t>(parties - kFirstPartyCount);
        EXPECT_EQ(screen->lines[first], "Wrote to " + std::to_string(parties) + ".txt");
        EXPECT_EQ(screen->lines[first + 1], "PARTIES: " + std::to_string(parties) + ".");
    }
    for (const std::string& line : screen->lines) {
        EXPECT_EQ(line.find("kexbench:"), std::string::npos) << line;
    }
    EXPECT_EQ(screen->line, "") << "left on the terminal after the sweep";
}

}  // namespace
