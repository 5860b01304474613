// Taking turns through real pipes: one byte per turn each way, what a partner that goes away or
// stops answering looks like, and the check of the descriptors named on the command line.
#include "turn_taking.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kexbench::bench;

namespace {

// Both ends of a pipe, closed when it goes away (or earlier by hand).
struct PipeEnds {
    PipeEnds() {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        read_end = fds[0];
        write_end = fds[1];
    }
    ~PipeEnds() {
        close_read();
        close_write();
    }
    PipeEnds(const PipeEnds&) = delete;
    PipeEnds& operator=(const PipeEnds&) = delete;
    void close_read() {
        if (read_end >= 0) close(read_end);
        read_end = -1;
    }
    void close_write() {
        if (write_end >= 0) close(write_end);
        write_end = -1;
    }
    int read_end = -1;
    int write_end = -1;
};

constexpr int SHORT_TIMEOUT_MILLISECONDS = 50;

class TurnTaking : public ::testing::Test {
  protected:
    void SetUp() override { previous_sigpipe_ = std::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { std::signal(SIGPIPE, previous_sigpipe_); }

    PipeEnds to_us_;    // the partner writes, we read
    PipeEnds from_us_;  // we write, the partner reads
    TurnTaker turns_{{to_us_.read_end, from_us_.write_end}, SHORT_TIMEOUT_MILLISECONDS};

  private:
    void (*previous_sigpipe_)(int) = SIG_DFL;
};

// The bytes waiting on fd, read out.
std::vector<unsigned char> drain(int fd) {
    std::vector<unsigned char> bytes;
    pollfd entry{fd, POLLIN, 0};
    while (poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN)) {
        unsigned char byte;
        if (read(fd, &byte, 1) != 1) break;
        bytes.push_back(byte);
    }
    return bytes;
}

void put(int fd, std::vector<unsigned char> bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A partner of `turns`: before each take it writes the next group of bytes, and before each give
// it reads what it was given (when `reads`) into `given`. The first failure, or the last give's.
TurnOutcome play_partner(TurnTaker& turns, const PipeEnds& to_us, const PipeEnds& from_us,
                         const std::vector<std::vector<unsigned char>>& writes, bool reads,
                         std::vector<unsigned char>& given) {
    TurnOutcome outcome{true, ""};
    for (const auto& bytes : writes) {
        put(to_us.write_end, bytes);
        outcome = turns.take();
        if (!outcome.ok) break;
        if (reads)
            for (const unsigned char byte : drain(from_us.read_end)) given.push_back(byte);
        outcome = turns.give(false);
        if (!outcome.ok) break;
    }
    return outcome;
}

// The taker's message for `failure`, whose "the partner on IN" or "on OUT" names the descriptor.
std::string expected_message(std::string failure, const PipeEnds& to_us, const PipeEnds& from_us) {
    const bool on_in = failure.starts_with("the partner on IN");
    failure.replace(15, on_in ? 2 : 3,
                    "fd " + std::to_string(on_in ? to_us.read_end : from_us.write_end));
    return "kexbench: " + failure + "; stopping";
}

TEST_F(TurnTaking, ReadsOneNumberedByteToTakeTheTurnAndGrantsTheNextTurn) {
    put(to_us_.write_end, {1});
    EXPECT_TRUE(turns_.take().ok);
    EXPECT_TRUE(turns_.holding());
    // Taking a turn already held (the first one, taken before the sweep) reads nothing.
    EXPECT_TRUE(turns_.take().ok);
    EXPECT_TRUE(turns_.give(false).ok);
    EXPECT_FALSE(turns_.holding());
    EXPECT_EQ(drain(from_us_.read_end), std::vector<unsigned char>{2});
    put(to_us_.write_end, {3});
    EXPECT_TRUE(turns_.take().ok);
    EXPECT_TRUE(turns_.give(false).ok);
    EXPECT_EQ(drain(from_us_.read_end), std::vector<unsigned char>{4});
}

// The side that goes second: its turns are the even ones, and the numbers wrap at 256.
TEST_F(TurnTaking, TheSecondSideTakesTheEvenTurnsAcrossTheWrap) {
    for (int turn = 2; turn <= 600; turn += 2) {
        SCOPED_TRACE(turn);
        put(to_us_.write_end, {static_cast<unsigned char>(turn % 256)});
        const TurnOutcome outcome = turns_.take();
        ASSERT_TRUE(outcome.ok) << outcome.message;
        ASSERT_TRUE(turns_.give(false).ok);
        ASSERT_EQ(drain(from_us_.read_end),
                  std::vector<unsigned char>{static_cast<unsigned char>((turn + 1) % 256)});
    }
}

// A partner that does not alternate with us is caught at the first turn it gets wrong.
TEST(TurnOrder, APartnerThatDoesNotAlternateStopsTheTurnsSayingWhatItDid) {
    const struct {
        const char* name;
        std::vector<std::vector<unsigned char>> partner_writes;  // before each of our takes
        bool partner_reads;  // reads what we give before it writes again
        std::string message;
    } cases[] = {
        {"an_unnumbered_byte",
         {{'t'}},
         true,
         "the partner on IN"
         " granted the first turn with byte 116, not 1 or 2: it does not number its turns"},
        {"two_bytes_at_once",
         {{1, 3}},
         true,
         "the partner on IN"
         " granted 1 more turn(s) at once after turn 1 (mod 256): it does not wait for its "
         "turn"},
        {"many_bytes_at_once",
         {{2, 4, 6, 8, 10}},
         true,
         "the partner on IN"
         " granted 4 more turn(s) at once after turn 2 (mod 256): it does not wait for its "
         "turn"},
        {"a_skipped_turn",
         {{1}, {5}},
         true,
         "the partner on IN"
         " granted turn 5 (mod 256) where turn 3 was due: the runs did not alternate"},
        {"a_repeated_turn",
         {{2}, {4}, {4}},
         true,
         "the partner on IN"
         " granted turn 4 (mod 256) where turn 6 was due: the runs did not alternate"},
        {"never_reads",
         {{1}, {3}},
         false,
         "the partner on OUT"
         " did not read the turn given to it before: it does not wait for its turn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipeEnds to_us, from_us;
        TurnTaker turns({to_us.read_end, from_us.write_end}, SHORT_TIMEOUT_MILLISECONDS);
        std::vector<unsigned char> given;
        const TurnOutcome outcome =
            play_partner(turns, to_us, from_us, c.partner_writes, c.partner_reads, given);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, expected_message(c.message, to_us, from_us));
    }
}

// A ring of three wired as the runner wires it (each side reads from the one before it, the last
// side grants turn 1): the turns go round in order past the wrap at 256, and a side that tries
// to run out of turn finds no byte.
TEST(TurnRing, ThreeSidesGoRoundInOrderAndNoneRunsOutOfTurn) {
    constexpr int SIDES = 3;
    PipeEnds to_side[SIDES];  // to_side[i]: side i - 1 writes, side i reads
    std::vector<TurnTaker> sides;
    for (int i = 0; i < SIDES; ++i)
        sides.emplace_back(TurnFds{to_side[i].read_end, to_side[(i + 1) % SIDES].write_end},
                           SHORT_TIMEOUT_MILLISECONDS, SIDES);
    put(to_side[0].write_end, {kFirstTurnByte});
    for (int turn = 0; turn < 300; ++turn) {
        SCOPED_TRACE(turn);
        TurnTaker& side = sides[turn % SIDES];
        TurnTaker& next = sides[(turn + 1) % SIDES];
        const TurnOutcome taken = side.take();
        ASSERT_TRUE(taken.ok) << taken.message;
        if (turn % 50 == 0) {
            EXPECT_FALSE(next.take().ok) << "ran while the turn was held";
        }
        const TurnOutcome given = side.give(false);
        ASSERT_TRUE(given.ok) << given.message;
    }
}

// One side of a ring of three: it reads 1 to 3 first and then 3 more each time, and the
// pair's checks name what a neighbour that breaks that order did.
TEST(TurnRing, ANeighbourThatBreaksTheRingsOrderStopsTheTurnsSayingWhatItDid) {
    const struct {
        const char* name;
        std::vector<std::vector<unsigned char>> partner_writes;  // before each of our takes
        bool partner_reads;
        std::string message;  // empty: every turn was in order
    } cases[] = {
        {"the_third_side", {{3}, {6}, {9}}, true, ""},
        {"a_first_byte_past_the_ring",
         {{4}},
         true,
         "the partner on IN granted the first turn with byte 4, not 1 to 3: it does not number "
         "its turns"},
        {"a_first_byte_zero",
         {{0}},
         true,
         "the partner on IN granted the first turn with byte 0, not 1 to 3: it does not number "
         "its turns"},
        {"the_pairs_step",
         {{2}, {4}},
         true,
         "the partner on IN granted turn 4 (mod 256) where turn 5 was due: the runs did not go "
         "round the ring in order"},
        {"a_skipped_side",
         {{1}, {7}},
         true,
         "the partner on IN granted turn 7 (mod 256) where turn 4 was due: the runs did not go "
         "round the ring in order"},
        {"two_bytes_at_once",
         {{1, 4}},
         true,
         "the partner on IN granted 1 more turn(s) at once after turn 1 (mod 256): it does not "
         "wait for its turn"},
        {"never_reads",
         {{1}, {4}},
         false,
         "the partner on OUT did not read the turn given to it before: it does not wait for its "
         "turn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipeEnds to_us, from_us;
        TurnTaker turns({to_us.read_end, from_us.write_end}, SHORT_TIMEOUT_MILLISECONDS, 3);
        std::vector<unsigned char> given;
        const TurnOutcome outcome =
            play_partner(turns, to_us, from_us, c.partner_writes, c.partner_reads, given);
        if (c.message.empty()) {
            EXPECT_TRUE(outcome.ok) << outcome.message;
            given.push_back(drain(from_us.read_end).at(0));
            EXPECT_EQ(given, (std::vector<unsigned char>{4, 7, 10}));
            continue;
        }
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, expected_message(c.message, to_us, from_us));
    }
}

// The timeout is in milliseconds all the way to poll(): a partner that holds its turn for 0.3 s
// is waited for under the real timeout of 60 s, and a 0.2 s timeout neither ends early nor is
// taken for seconds (200 s). The upper bound is that unit's, far above what a loaded machine adds.
TEST(TurnTimeout, APartnerThatTakesItsTimeIsWaitedForUpToTheTimeout) {
    PipeEnds to_us, from_us;
    TurnTaker patient({to_us.read_end, from_us.write_end}, kTurnTimeoutMilliseconds);
    std::thread partner([fd = to_us.write_end] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const unsigned char byte = 1;
        (void)!write(fd, &byte, 1);
    });
    const TurnOutcome outcome = patient.take();
    partner.join();
    EXPECT_TRUE(outcome.ok) << outcome.message;

    TurnTaker impatient({to_us.read_end, from_us.write_end}, 200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(impatient.take().ok);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 0.19);
    EXPECT_LT(waited, 20.0);
}

TEST_F(TurnTaking, APartnerThatGoesAwayOrStopsAnsweringEndsTheTurnsWithItsDescriptorNamed) {
    const std::string in = std::to_string(to_us_.read_end);
    const std::string out = std::to_string(from_us_.write_end);

    // Stops answering: no byte, the end still open.
    TurnOutcome outcome = turns_.take();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message,
              "kexbench: the partner on fd " + in + " did not answer for 0.05 s; stopping");

    // Goes away while it is our turn to wait.
    to_us_.close_write();
    outcome = turns_.take();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "kexbench: the partner closed fd " + in +
                                   " (end of file) instead of passing the turn; stopping");

    // Goes away while it is its turn: the byte cannot be written, unless it was the last one.
    from_us_.close_read();
    outcome = turns_.give(false);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message,
              "kexbench: cannot write the turn to fd " + out + ": Broken pipe; stopping");
    EXPECT_TRUE(turns_.give(true).ok) << "a partner that finished first is a clean end";
}

TEST(TurnTakingReadError, NamesTheDescriptorAndTheReason) {
    const int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    PipeEnds out;
    TurnTaker turns({folder, out.write_end}, SHORT_TIMEOUT_MILLISECONDS);
    const TurnOutcome outcome = turns.take();
    close(folder);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "kexbench: cannot read the turn from fd " + std::to_string(folder) +
                                   ": Is a directory; stopping");
}

TEST(TurnDescriptors, OnlyTwoOpenDistinctDescriptorsOfTheRightDirectionAreAccepted) {
    PipeEnds a, b;
    const int closed_fd = [] {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        close(fd);
        return fd;
    }();
    const auto text = [](int in, int out) {
        return std::to_string(in) + "," + std::to_string(out);
    };
    const struct {
        std::string value;
        std::optional<TurnFds> parsed;
        std::string problem;
    } cases[] = {
        {text(a.read_end, b.write_end), TurnFds{a.read_end, b.write_end}, ""},
        {text(a.read_end, a.read_end), TurnFds{a.read_end, a.read_end},
         "IN_FD and OUT_FD are the same descriptor"},
        {text(a.read_end, 1), TurnFds{a.read_end, 1}, "fd 1 carries the summary or the messages"},
        {text(2, b.write_end), TurnFds{2, b.write_end}, "fd 2 carries the summary or the messages"},
        {text(closed_fd, b.write_end), TurnFds{closed_fd, b.write_end},
         "fd " + std::to_string(closed_fd) + " is not open (Bad file descriptor)"},
        {text(a.read_end, closed_fd), TurnFds{a.read_end, closed_fd},
         "fd " + std::to_string(closed_fd) + " is not open (Bad file descriptor)"},
        {text(b.write_end, a.write_end), TurnFds{b.write_end, a.write_end},
         "fd " + std::to_string(b.write_end) + " is not open for reading"},
        {text(a.read_end, b.read_end), TurnFds{a.read_end, b.read_end},
         "fd " + std::to_string(b.read_end) + " is not open for writing"},
        {"3", std::nullopt, ""},
        {"3,", std::nullopt, ""},
        {",4", std::nullopt, ""},
        {"3,4,5", std::nullopt, ""},
        {"-1,4", std::nullopt, ""},
        {"+3,4", std::nullopt, ""},
        {"3, 4", std::nullopt, ""},
        {"3;4", std::nullopt, ""},
        {"99999999999,4", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<TurnFds> parsed = parse_turn_fds(c.value);
        ASSERT_EQ(parsed.has_value(), c.parsed.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->in_fd, c.parsed->in_fd);
        EXPECT_EQ(parsed->out_fd, c.parsed->out_fd);
        EXPECT_EQ(turn_fds_problem(*parsed), c.problem);
    }
}

}  // namespace
