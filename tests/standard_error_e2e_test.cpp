// What the real kexbench shows on standard error: the run context's warnings, and on a terminal
// the progress line, which must never reach standard output nor stay on the screen. A preloaded
// shim makes the first run (which opens the random device) last over a second, so the line is
// drawn at least once before 3.txt is written, however fast the machine; each run stops there.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <regex>

#include "process_runner.hpp"
#include "temp_dir.hpp"
#include "terminal_model.hpp"
#include "terminal_runner.hpp"

namespace {

// Over a second at any counter frequency up to 3 GHz, and a quarter of one up to 12 GHz: the
// progress line is redrawn at most four times a second.
constexpr const char* SLOW_OPEN_CYCLES = "3000000000";

const std::regex PROGRESS_TEXT("kexbench: \\d+ parties, run \\d+/1000, [^\r\n\x1b]*");

struct TerminalCase {
    const char* name;
    bool stdout_on_terminal;
};

void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }

class ProgressLine : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(ProgressLine, IsDrawnOnTheTerminalOnlyAndErasedBeforeTheFirstResultLine) {
    const TerminalCase& c = GetParam();
    TempDir root;
    const auto dir = root.path / "results";
    std::filesystem::create_directory(dir);
    const TerminalOutcome run =
        run_on_terminal({KEXBENCH_BINARY,
                         {},
                         dir,
                         {"LD_PRELOAD=" SLOW_DEVICE_OPEN_SHIM,
                          std::string("KEXBENCH_TEST_SLOW_OPEN_CYCLES=") + SLOW_OPEN_CYCLES},
                         {}},
                        c.stdout_on_terminal, "Wrote to 3.txt\n", 120);
    ASSERT_TRUE(run.stop_marker_seen) << "no 'Wrote to 3.txt'; the terminal showed:\n"
                                      << run.terminal;

    // Standard output holds the results alone, not a byte of the progress line.
    if (!c.stdout_on_terminal) {
        EXPECT_EQ(run.standard_output.rfind("Wrote to 3.txt\nPARTIES: 3.\n", 0), 0u)
            << run.standard_output;
        EXPECT_EQ(run.standard_output.find_first_of("\r\033"), std::string::npos)
            << run.standard_output;
        EXPECT_EQ(run.standard_output.find("kexbench:"), std::string::npos) << run.standard_output;
    }

    // Each drawing starts with \r and ends with the erase of what a longer one left.
    std::size_t drawings = 0;
    const std::string& bytes = run.terminal;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), PROGRESS_TEXT);
         it != std::sregex_iterator(); ++it) {
        ++drawings;
        const std::size_t at = static_cast<std::size_t>(it->position());
        EXPECT_TRUE(at > 0 && bytes[at - 1] == '\r') << "drawn without \\r: " << it->str();
        EXPECT_EQ(bytes.compare(at + it->length(), 3, "\033[K"), 0) << it->str();
    }
    EXPECT_GE(drawings, 1u) << "the progress line was never drawn:\n" << bytes;

    // On the screen: the line shows one drawing at a time, and is erased before 3.txt's line (or,
    // with standard output elsewhere, before the next count's line is drawn).
    TerminalModel screen;
    screen.play(bytes);
    EXPECT_EQ(screen.unexpected, "");
    bool erased_after_three_parties = false;
    for (const std::string& shown : screen.shown_after_erase) {
        if (shown.empty()) {
            erased_after_three_parties = true;
            continue;
        }
        EXPECT_TRUE(std::regex_match(shown, PROGRESS_TEXT)) << "the line read: " << shown;
        if (shown.rfind("kexbench: 3 parties", 0) == 0) erased_after_three_parties = false;
    }
    EXPECT_TRUE(erased_after_three_parties) << "the progress line of 3 parties stays on the screen";
    for (const std::string& line : screen.lines) {
        EXPECT_EQ(line.find(" parties, run "), std::string::npos) << "left on the screen: " << line;
    }
    if (c.stdout_on_terminal) {
        EXPECT_NE(std::find(screen.lines.begin(), screen.lines.end(), "Wrote to 3.txt"),
                  screen.lines.end())
            << "'Wrote to 3.txt' is not a line of its own on the screen";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressLine,
                         ::testing::Values(TerminalCase{"standard_output_to_a_pipe", false},
                                           TerminalCase{"standard_output_on_the_terminal", true}),
                         [](const auto& info) { return info.param.name; });

// The CPUs this process may run on, and a way to narrow them for the programs it starts.
std::vector<int> allowed_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return {};
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
    return cpus;
}

bool allow_only(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus) CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// A process that may migrate gets the warning, a pinned one does not; both are told before the
// sweep starts (here it stops at once: context.txt cannot be created).
TEST(ContextWarnings, AreOnStandardErrorAfterTheContextAndBeforeTheSweep) {
    const std::vector<int> cpus = allowed_cpus();
    if (cpus.size() < 2) GTEST_SKIP() << "needs two CPUs to show an unpinned process";
    const std::string warning =
        "warning: the process may run on any of 2 CPUs and migrate between them; pin it for "
        "steadier figures, for example 'taskset -c 2 kexbench'\n";
    for (const std::size_t usable : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(testing::Message() << usable << " CPU(s)");
        TempDir root;
        const auto dir = root.path / "results";
        std::filesystem::create_directories(dir / "context.txt");
        ASSERT_TRUE(allow_only({cpus.begin(), cpus.begin() + static_cast<long>(usable)}));
        const ProcessOutcome run = run_process({KEXBENCH_BINARY, {}, dir, {}, {}});
        ASSERT_TRUE(allow_only(cpus));
        EXPECT_EQ(run.exit_status, 1) << run.standard_error;
        const std::string& log = run.standard_error;
        const std::size_t context_end = log.find("\ndate:");
        const std::size_t sweep_start = log.find("\n\nkexbench: cannot create context.txt");
        ASSERT_NE(context_end, std::string::npos) << log;
        ASSERT_NE(sweep_start, std::string::npos) << log;
        const std::size_t shown = log.find(warning);
        if (usable == 1) {
            EXPECT_EQ(log.find("may run on any of"), std::string::npos) << log;
        } else {
            ASSERT_NE(shown, std::string::npos) << log;
            EXPECT_GT(shown, context_end);
            EXPECT_LT(shown, sweep_start);
        }
    }
}

}  // namespace
