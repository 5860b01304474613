// The real kexbench binary with --take-turns, the test playing the partner through two pipes:
// a refused value, a partner that is gone before the first turn, one that goes away after count
// 3, and one that stops reading. Each case ends within a few seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace {

constexpr int PARTNER_WAIT_MILLISECONDS = 30000;

// kexbench started in `dir` with --take-turns, its ends of two pipes passed by number; the test
// keeps the other ends.
class PartneredKexbench {
  public:
    // `arguments` go after --take-turns and its value. In a ring of `sides` (--ring among the
    // arguments) the test plays all the other sides, kexbench's turn being the `position`th.
    explicit PartneredKexbench(const std::filesystem::path& dir,
                               std::vector<std::string> arguments = {}, int sides = 2,
                               int position = 1)
        : sides_(sides), next_turn_(static_cast<unsigned char>(position)) {
        int to_kexbench[2], from_kexbench[2];
        if (pipe2(to_kexbench, O_CLOEXEC) != 0 || pipe2(from_kexbench, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        in_fd_ = to_kexbench[0];
        out_fd_ = from_kexbench[1];
        give_fd_ = to_kexbench[1];
        take_fd_ = from_kexbench[0];
        const std::string value = std::to_string(in_fd_) + "," + std::to_string(out_fd_);
        arguments.insert(arguments.begin(), {"--take-turns", value});
        std::vector<char*> argv{const_cast<char*>(KEXBENCH_BINARY)};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string out_path = (dir / ".." / (dir.filename().string() + ".out")).string();
        const std::string err_path = (dir / ".." / (dir.filename().string() + ".err")).string();
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 ||
                dup2(err, STDERR_FILENO) < 0 || chdir(dir.c_str()) != 0 ||
                fcntl(in_fd_, F_SETFD, 0) != 0 || fcntl(out_fd_, F_SETFD, 0) != 0) {
                _exit(127);
            }
            execv(KEXBENCH_BINARY, argv.data());
            _exit(127);
        }
        close(in_fd_);
        close(out_fd_);
        out_path_ = out_path;
        err_path_ = err_path;
    }
    ~PartneredKexbench() {
        close_giving_end();
        close_taking_end();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove(out_path_);
        std::filesystem::remove(err_path_);
    }
    PartneredKexbench(const PartneredKexbench&) = delete;
    PartneredKexbench& operator=(const PartneredKexbench&) = delete;

    // One turn for kexbench, the test going second: the byte granting kexbench's turn, then its
    // byte back, which must grant the test the next one. False when none or another came back.
    bool turn() {
        if (write(give_fd_, &next_turn_, 1) != 1) return false;
        pollfd entry{take_fd_, POLLIN, 0};
        unsigned char byte = 0;
        if (poll(&entry, 1, PARTNER_WAIT_MILLISECONDS) != 1 || read(take_fd_, &byte, 1) != 1) {
            return false;
        }
        const bool in_order = byte == static_cast<unsigned char>(next_turn_ + 1);
        next_turn_ = static_cast<unsigned char>(byte + sides_ - 1);
        return in_order;
    }
    void give_only() { ASSERT_EQ(write(give_fd_, &next_turn_, 1), 1); }
    // Writes raw bytes, whatever turn they claim.
    void give_bytes(const std::string& bytes) {
        ASSERT_EQ(write(give_fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void close_giving_end() {
        if (give_fd_ >= 0) close(give_fd_);
        give_fd_ = -1;
    }
    void close_taking_end() {
        if (take_fd_ >= 0) close(take_fd_);
        take_fd_ = -1;
    }
    // Waits for the end; -1 when killed by a signal.
    int exit_status() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string standard_output() const { return read_file(out_path_); }
    std::string standard_error() const { return read_file(err_path_); }
    int in_fd() const { return in_fd_; }
    int out_fd() const { return out_fd_; }

  private:
    std::string out_path_, err_path_;
    pid_t pid_ = -1;
    int in_fd_ = -1, out_fd_ = -1, give_fd_ = -1, take_fd_ = -1;
    int sides_;
    unsigned char next_turn_;
};

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class TakeTurns : public ::testing::Test {
  protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        dir_ = root_.path / "results";
        std::filesystem::create_directory(dir_);
    }
    TempDir root_;
    std::filesystem::path dir_;
};

TEST_F(TakeTurns, AValueThatIsNotTwoOpenDescriptorsIsRefusedBeforeAnything) {
    std::ofstream(dir_ / "3.txt") << "11,12,13,";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string err = (root_.path / "refused.err").string();
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0 || chdir(dir_.c_str()) != 0) _exit(127);
        execl(KEXBENCH_BINARY, KEXBENCH_BINARY, "--take-turns", "900,901", nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file(root_.path / "refused.err"),
              "kexbench: --take-turns 900,901: fd 900 is not open (Bad file descriptor)\n");
    EXPECT_EQ(file_names(dir_), std::set<std::string>{"3.txt"});
}

// The first turn comes before the run context is taken: a partner gone at once leaves nothing.
TEST_F(TakeTurns, APartnerGoneBeforeTheFirstTurnLeavesNoFileAtAll) {
    PartneredKexbench kexbench(dir_);
    kexbench.close_giving_end();
    EXPECT_EQ(kexbench.exit_status(), 1);
    EXPECT_EQ(kexbench.standard_error(),
              "kexbench: the partner closed fd " + std::to_string(kexbench.in_fd()) +
                  " (end of file) instead of passing the turn; stopping\n");
    EXPECT_EQ(kexbench.standard_output(), "");
    EXPECT_EQ(file_names(dir_), std::set<std::string>{});
}

TEST_F(TakeTurns, APartnerGoneAfterCountThreeStopsTheSweepWithoutAFinishedLine) {
    PartneredKexbench kexbench(dir_);
    for (int run = 0; run < 1000; ++run) ASSERT_TRUE(kexbench.turn()) << "run " << run;
    // Count 3's file and summary are out before its last byte comes back.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "3.txt"));
    const std::string summary = kexbench.standard_output();
    EXPECT_TRUE(summary.starts_with("Wrote to 3.txt\nPARTIES: 3.\n") && ends_with(summary, "\n\n"))
        << summary;
    ASSERT_TRUE(kexbench.turn()) << "count 4, run 0";
    kexbench.close_giving_end();

    EXPECT_EQ(kexbench.exit_status(), 1);
    EXPECT_TRUE(ends_with(kexbench.standard_error(),
                          "kexbench: the partner closed fd " + std::to_string(kexbench.in_fd()) +
                              " (end of file) instead of passing the turn; stopping\n"))
        << kexbench.standard_error();
    EXPECT_EQ(file_names(dir_), (std::set<std::string>{"3.readings.txt", "3.txt", "context.txt"}));
    const std::string context = read_file(dir_ / "context.txt");
    EXPECT_NE(context.find("\ntake_turns: yes\n"), std::string::npos) << context;
    EXPECT_EQ(context.find("finished:"), std::string::npos) << context;
}

// A shorter sweep takes turns as the full one: one per run, the last run of its last count the
// last turn, after which the sweep ends cleanly with its finished line.
TEST_F(TakeTurns, AShorterSweepTakesOneTurnPerRunOfItsCountsAndEndsCleanly) {
    PartneredKexbench kexbench(dir_, {"--counts", "5,3", "--runs", "7"});
    for (int run = 0; run < 14; ++run) ASSERT_TRUE(kexbench.turn()) << "run " << run;
    EXPECT_EQ(kexbench.exit_status(), 0) << kexbench.standard_error();
    const std::string summary = kexbench.standard_output();
    EXPECT_TRUE(summary.starts_with("Wrote to 3.txt\nPARTIES: 3.\n")) << summary;
    EXPECT_NE(summary.find("\n\nWrote to 5.txt\nPARTIES: 5.\n"), std::string::npos) << summary;
    EXPECT_EQ(file_names(dir_), (std::set<std::string>{"3.readings.txt", "3.txt", "5.readings.txt",
                                                       "5.txt", "context.txt"}));
    const std::string context = read_file(dir_ / "context.txt");
    EXPECT_NE(context.find("\ntake_turns: yes\n"), std::string::npos) << context;
    EXPECT_NE(context.find("\ncounts: 3,5\nruns_per_count: 7\n"), std::string::npos) << context;
    EXPECT_NE(context.find("\nfinished: "), std::string::npos) << context;
}

// In a ring of three, the test playing the other two sides: kexbench as the second side reads 2,
// 5, 8, ... and ends cleanly; one whose neighbour numbers the turns as a pair would is stopped.
TEST_F(TakeTurns, InARingOfThreeTheSweepTakesEveryThirdTurn) {
    {
        PartneredKexbench kexbench(dir_, {"--ring", "3", "--counts", "5,3", "--runs", "7"}, 3, 2);
        for (int run = 0; run < 14; ++run) ASSERT_TRUE(kexbench.turn()) << "run " << run;
        EXPECT_EQ(kexbench.exit_status(), 0) << kexbench.standard_error();
        EXPECT_NE(read_file(dir_ / "context.txt").find("\nfinished: "), std::string::npos);
    }
    const auto dir = root_.path / "as_a_pair";
    std::filesystem::create_directory(dir);
    PartneredKexbench kexbench(dir, {"--ring", "3"}, 2, 1);
    ASSERT_TRUE(kexbench.turn());
    kexbench.give_only();
    EXPECT_EQ(kexbench.exit_status(), 1);
    EXPECT_TRUE(ends_with(kexbench.standard_error(),
                          " granted turn 3 (mod 256) where turn 4 was due: the runs did not go "
                          "round the ring in order; stopping\n"))
        << kexbench.standard_error();
}

// SIGPIPE is ignored: the byte that cannot go out is reported, not a death by signal.
TEST_F(TakeTurns, APartnerThatStopsReadingEndsTheSweepWithTheBrokenPipeNamed) {
    PartneredKexbench kexbench(dir_);
    for (int run = 0; run < 10; ++run) ASSERT_TRUE(kexbench.turn()) << "run " << run;
    kexbench.close_taking_end();
    kexbench.give_only();
    EXPECT_EQ(kexbench.exit_status(), 1);
    EXPECT_TRUE(ends_with(kexbench.standard_error(), "kexbench: cannot write the turn to fd " +
                                                         std::to_string(kexbench.out_fd()) +
                                                         ": Broken pipe; stopping\n"))
        << kexbench.standard_error();
    EXPECT_EQ(kexbench.standard_output(), "");
    EXPECT_EQ(file_names(dir_), std::set<std::string>{"context.txt"});
}

// A partner that writes turns without waiting for its own is found out before the sweep ends: no
// "finished:" line, exit status 1, the message saying what the partner did.
TEST_F(TakeTurns, APartnerThatDoesNotWaitForItsTurnStopsTheSweep) {
    const struct {
        const char* name;
        int turns_first;
        std::string bytes;
        std::string message_end;
    } cases[] = {
        {"two_bytes_at_once", 0, std::string("\x01\x03"),
         " more turn(s) at once after turn 1 (mod 256): it does not wait for its turn; "
         "stopping\n"},
        {"an_unnumbered_byte", 0, "t", ", not 1 or 2: it does not number its turns; stopping\n"},
        {"a_skipped_turn", 5, std::string("\x0d"),
         " granted turn 13 (mod 256) where turn 11 was due: the runs did not alternate; "
         "stopping\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = root_.path / c.name;
        std::filesystem::create_directory(dir);
        PartneredKexbench kexbench(dir);
        for (int run = 0; run < c.turns_first; ++run) ASSERT_TRUE(kexbench.turn()) << run;
        kexbench.give_bytes(c.bytes);
        EXPECT_EQ(kexbench.exit_status(), 1);
        EXPECT_TRUE(ends_with(kexbench.standard_error(), c.message_end))
            << kexbench.standard_error();
        const std::string context = read_file(dir / "context.txt");
        EXPECT_EQ(context.find("finished:"), std::string::npos) << context;
    }
}

}  // namespace
