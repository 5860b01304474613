// The real kexbench binary where things go wrong before or at the first result file: unknown
// arguments, a disk that fills up while a result file is written, and the heap running out at any
// allocation before the first run. Each case ends within a second or so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "process_runner.hpp"
#include "temp_dir.hpp"

extern char** environ;

namespace {

// ---------------------------------------------------------------------------------------------
// Unknown arguments

// Refused with status 2 and exactly `message` before anything runs or is written: a folder
// holding one earlier count file keeps it as it was, and nothing is added.
void expect_refused_untouched(const std::vector<std::string>& arguments,
                              const std::string& message) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    TempDir root;
    const auto dir = root.path / "results";
    std::filesystem::create_directory(dir);
    std::ofstream(dir / "3.txt") << "11,12,13,";
    const ProcessOutcome result = run_process({KEXBENCH_BINARY, arguments, dir, {}, {}});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.standard_error, message);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(file_names(dir), std::set<std::string>{"3.txt"});
    EXPECT_EQ(read_file(dir / "3.txt"), "11,12,13,");
}

TEST(UnknownArgument, IsRefusedWithStatusTwoBeforeAnythingRunsOrIsWritten) {
    const struct {
        std::vector<std::string> arguments;
        const char* named;
    } cases[] = {
        {{"-V"}, "-V"},
        {{"--rounds", "10"}, "--rounds"},
        {{"--help", "--bogus"}, "--bogus"},
        {{"extra", "--version"}, "extra"},
        {{""}, ""},
    };
    for (const auto& c : cases)
        expect_refused_untouched(c.arguments, std::string("kexbench: unknown argument '") +
                                                  c.named + "' (see --help)\n");
}

// A shorter sweep's values outside their bounds: refused with status 2 before anything runs or
// is written, as an unknown argument is.
TEST(ShorterSweepOutsideItsBounds, IsRefusedWithStatusTwoBeforeAnythingRunsOrIsWritten) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--runs", "1001"}, "kexbench: --runs wants a whole number from 1 to 1000, not '1001'\n"},
        {{"--runs", "0", "--counts", "3"},
         "kexbench: --runs wants a whole number from 1 to 1000, not '0'\n"},
        {{"--counts", "3,21"},
         "kexbench: --counts wants party counts from 3 to 20, comma separated (such as "
         "3,10,20), not '3,21'\n"},
        {{"--counts", "4,4", "--runs", "5"}, "kexbench: --counts names 4 twice\n"},
    };
    for (const auto& c : cases) expect_refused_untouched(c.arguments, c.message);
}

// ---------------------------------------------------------------------------------------------
// A full disk, for real: a small tmpfs in a private mount namespace (needs root).

constexpr int CANNOT_SET_UP = 77;

// Fills the file system that holds `path` with one file, then frees `bytes_left` of it again.
void fill_disk(const std::filesystem::path& path, std::size_t bytes_left) {
    std::FILE* filler = std::fopen(path.c_str(), "w");
    if (filler == nullptr) throw std::runtime_error("cannot create the filler file");
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::string block(4096, 'x');
    std::size_t size = 0;
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) size += 4096;
    std::fclose(filler);
    std::filesystem::resize_file(path, size >= bytes_left ? size - bytes_left : 0);
}

struct FullDiskOutcome {
    bool skipped = false;
    std::string skip_reason;
    ProcessOutcome run;
    std::set<std::string> names_after;
    std::string earlier_file_after;
};

// Runs kexbench in a fresh 64 KiB tmpfs holding an earlier 3.txt and a filler that leaves
// `bytes_left` free. The mount exists only in a child process, which copies what the test needs
// to see into `root` before it ends.
FullDiskOutcome run_on_full_disk(const TempDir& root, const std::string& earlier,
                                 std::size_t bytes_left) {
    const auto disk = root.path / "disk";
    std::filesystem::create_directory(disk);
    const auto report = root.path / "report";
    std::filesystem::create_directory(report);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        try {
            if (unshare(CLONE_NEWNS) != 0 ||
                mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("kexbench-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
                std::ofstream(report / "skip") << std::strerror(errno);
                _exit(CANNOT_SET_UP);
            }
            std::ofstream(disk / "3.txt") << earlier;
            fill_disk(disk / "filler", bytes_left);
            const ProcessOutcome run = run_process({KEXBENCH_BINARY, {}, disk, {}, {}});
            std::ofstream(report / "status") << (run.exited ? run.exit_status : -1);
            std::ofstream(report / "stdout") << run.standard_output;
            std::ofstream(report / "stderr") << run.standard_error;
            {
                // Closed here: _exit below flushes no stream.
                std::ofstream names(report / "names");
                for (const std::string& name : file_names(disk)) names << name << '\n';
            }
            std::filesystem::copy_file(disk / "3.txt", report / "3.txt");
            _exit(0);
        } catch (...) {
            _exit(1);
        }
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
    FullDiskOutcome outcome;
    if (WIFEXITED(status) && WEXITSTATUS(status) == CANNOT_SET_UP) {
        outcome.skipped = true;
        outcome.skip_reason = read_file(report / "skip");
        return outcome;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the child that runs on the small disk failed");
    }
    outcome.run.exited = true;
    outcome.run.exit_status = std::stoi(read_file(report / "status"));
    outcome.run.standard_output = read_file(report / "stdout");
    outcome.run.standard_error = read_file(report / "stderr");
    std::istringstream names(read_file(report / "names"));
    for (std::string name; std::getline(names, name);) outcome.names_after.insert(name);
    outcome.earlier_file_after = read_file(report / "3.txt");
    return outcome;
}

constexpr std::size_t CONTEXT_FILE_BLOCK = 4096;

TEST(FullDisk, LeavesTheEarlierResultFileAsItWasAndNoPartialFile) {
    // 3.readings.txt (about 18 KB, 5 blocks of 4 KiB) is written before 3.txt (about 7 KB, 2
    // blocks): the disk fills in the readings file's first or a later block, or in 3.txt's second
    // block once the readings are stored. One more block is left for context.txt, which is
    // written before the first run.
    const struct {
        const char* name;
        std::size_t bytes_left;
        const char* failed_file;
        std::set<std::string> names_after;
    } cases[] = {
        {"no_space", 0, "3.readings.txt", {"3.txt", "context.txt", "filler"}},
        {"space_for_one_block", 4096, "3.readings.txt", {"3.txt", "context.txt", "filler"}},
        // The readings were complete, but without their 3.txt they do not stay.
        {"space_for_the_readings_and_one_block",
         6 * 4096,
         "3.txt",
         {"3.txt", "context.txt", "filler"}},
    };
    const std::string earlier = "101,102,103,";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const FullDiskOutcome outcome =
            run_on_full_disk(root, earlier, c.bytes_left + CONTEXT_FILE_BLOCK);
        if (outcome.skipped) {
            GTEST_SKIP() << "needs root to mount a small tmpfs in a private mount namespace "
                            "(unshare -m): "
                         << outcome.skip_reason;
        }
        EXPECT_EQ(outcome.run.exit_status, 1) << outcome.run.standard_error;
        EXPECT_NE(outcome.run.standard_error.find(std::string("kexbench: cannot write ") +
                                                  c.failed_file + ": No space left on device\n"),
                  std::string::npos)
            << outcome.run.standard_error;
        EXPECT_EQ(outcome.run.standard_output, "") << "no 'Wrote to' for a file not written";
        EXPECT_EQ(outcome.earlier_file_after, earlier);
        EXPECT_EQ(outcome.names_after, c.names_after);
    }
}

// A 3.txt that cannot be replaced (a folder of that name) stops the sweep after count 3's runs,
// and its readings, written first, do not stay without it.
TEST(UnwritableResultFile, LeavesNeitherOfTheCountsFiles) {
    TempDir root;
    const auto dir = root.path / "results";
    std::filesystem::create_directories(dir / "3.txt");
    const ProcessOutcome result = run_process({KEXBENCH_BINARY, {}, dir, {}, {}});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.standard_error.find("kexbench: cannot create 3.txt: Is a directory\n"),
              std::string::npos)
        << result.standard_error;
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(file_names(dir), (std::set<std::string>{"3.txt", "context.txt"}));
}

// ---------------------------------------------------------------------------------------------
// Out of memory at every allocation before the first run

constexpr int REACHED_FIRST_RUN = 86;  // the shim's status when the first run opens the device
constexpr int PARALLEL_RUNS = 6;

struct ScanResult {
    int wait_status = 0;
    std::string standard_error;
};

// Runs kexbench once per environment, a few at a time, each in its own empty folder.
std::vector<ScanResult> run_all(const TempDir& root,
                                const std::vector<std::vector<std::string>>& environments) {
    std::vector<ScanResult> results(environments.size());
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    const auto wait_one = [&] {
        int status = 0;
        const pid_t done = wait(&status);
        if (done < 0) throw std::runtime_error("wait failed");
        const std::size_t index = running.at(done);
        running.erase(done);
        results[index].wait_status = status;
        results[index].standard_error = read_file(root.path / (std::to_string(index) + ".stderr"));
    };
    while (next < environments.size() || !running.empty()) {
        if (next == environments.size() || running.size() == PARALLEL_RUNS) {
            wait_one();
            continue;
        }
        const auto dir = root.path / std::to_string(next);
        std::filesystem::create_directory(dir);
        const std::string stderr_path = (root.path / (std::to_string(next) + ".stderr")).string();
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
        environment.insert(environment.end(), environments[next].begin(), environments[next].end());
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = KEXBENCH_BINARY;
        char* argv[] = {program.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("cannot start kexbench");
        running[pid] = next++;
    }
    return results;
}

const std::vector<std::string> STOP_AT_FIRST_RUN = {"LD_PRELOAD=" FAILING_MALLOC_SHIM,
                                                    "KEXBENCH_TEST_STOP_AT_FIRST_RUN=1"};

long allocations_before_first_run(const TempDir& root) {
    const std::vector<ScanResult> baseline = run_all(root, {STOP_AT_FIRST_RUN});
    const ScanResult& run = baseline.front();
    EXPECT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == REACHED_FIRST_RUN)
        << run.standard_error;
    std::smatch match;
    static const std::regex count_pattern("first run after (\\d+) allocations");
    if (!std::regex_search(run.standard_error, match, count_pattern)) return -1;
    return std::stol(match[1]);
}

TEST(OutOfMemory, AtEveryAllocationBeforeTheFirstRunEndsWithTheMessageAndStatusOne) {
    TempDir root;
    const long allocations = allocations_before_first_run(root);
    // The run context alone allocates dozens of times; a tiny count means the shim saw nothing.
    ASSERT_GT(allocations, 20);

    struct ScanCase {
        long failing_call;
        bool fail_once;
    };
    std::vector<ScanCase> cases;
    std::vector<std::vector<std::string>> environments;
    for (const bool fail_once : {false, true}) {
        for (long call = 0; call < allocations; ++call) {
            cases.push_back({call, fail_once});
            std::vector<std::string> environment = STOP_AT_FIRST_RUN;
            environment.push_back("KEXBENCH_TEST_MALLOC_LIMIT=" + std::to_string(call));
            environment.push_back(std::string("KEXBENCH_TEST_MALLOC_FAIL_ONCE=") +
                                  (fail_once ? "1" : "0"));
            environments.push_back(std::move(environment));
        }
    }
    const std::vector<ScanResult> results = run_all(root, environments);

    static const std::regex out_of_memory(
        "kexbench: out of memory( in a run with 3 parties)?; stopping\n$");
    int recovered = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ScanCase& c = cases[i];
        const ScanResult& r = results[i];
        SCOPED_TRACE(testing::Message() << "allocation " << c.failing_call << " fails "
                                        << (c.fail_once ? "once" : "for good"));
        ASSERT_TRUE(WIFEXITED(r.wait_status))
            << "killed by signal " << WTERMSIG(r.wait_status) << ": " << r.standard_error;
        const int status = WEXITSTATUS(r.wait_status);
        // A single failure that a library absorbs (a stream left unbuffered, say) lets the
        // program go on to the first run; with no heap left it must stop.
        if (c.fail_once && status == REACHED_FIRST_RUN) {
            ++recovered;
            continue;
        }
        EXPECT_EQ(status, 1) << r.standard_error;
        EXPECT_TRUE(std::regex_search(r.standard_error, out_of_memory)) << r.standard_error;
    }
    EXPECT_LT(recovered, allocations) << "no single failure was noticed at all";
}

}  // namespace
