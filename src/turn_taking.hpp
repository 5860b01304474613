// Taking turns with a partner process through two descriptors, one numbered byte per turn, so
// that two sweeps pinned to one CPU (or a ring of more) run one run each in turn. Offers
// parse_turn_fds() and TurnTaker.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kexbench::bench {

constexpr int kTurnTimeoutMilliseconds = 60000;
// The processes that take turns: a pair by default, or a ring of up to 255 (a turn's byte must
// tell the first turns of all sides apart).
constexpr int kPairSides = 2;
constexpr int kMaxRingSides = 255;

struct TurnFds {
    int in_fd;   // the partner's byte arrives here: this process's turn
    int out_fd;  // this process's byte goes here: the partner's turn
};

// "IN_FD,OUT_FD": two decimal non-negative integers. nullopt for anything else.
std::optional<TurnFds> parse_turn_fds(std::string_view value);
// Empty when both descriptors are open, different, in_fd readable and out_fd writable and
// neither is standard output or error; otherwise why not, as a sentence fragment.
std::string turn_fds_problem(const TurnFds& fds);

struct TurnOutcome {
    bool ok;
    std::string message;  // "kexbench: ..." without newline when !ok
};

// The turns of a pair are numbered 1, 2, 3, ... across both sides; the byte that grants turn k
// holds k mod 256. The side that goes second grants turn 1 before either starts, so the first
// byte a side reads is 1 (it goes first) or 2 (it goes second), each later one is 2 more than the
// one before, and after turn k a side grants k + 1. A byte out of that order, a second byte
// waiting behind the one that granted the turn, or the partner's pipe still holding the turn
// given to it before, means that the runs did not alternate: take() and give() fail then.
// In a ring of S sides each reads from the side before it and grants to the one after it; the
// last side grants turn 1, the first byte a side reads is 1 to S, and each later one S more.
constexpr unsigned char kFirstTurnByte = 1;

// Holds the turn from take() to give(). take() when the turn is already held returns at once,
// so the first turn can be taken before the sweep starts and the first run does not wait again.
class TurnTaker {
  public:
    // `sides`: kPairSides to kMaxRingSides, this process included.
    TurnTaker(TurnFds fds, int timeout_milliseconds, int sides = kPairSides);

    // Waits for the partner's byte: ok, or its end of file, a read error, no byte within the
    // timeout, or a byte that breaks the order above.
    TurnOutcome take();
    // Writes this process's byte. A partner that has finished and closed its end (EPIPE) is a
    // clean end when this was the last turn of the sweep, and a failure otherwise. SIGPIPE must
    // be ignored for EPIPE to be seen.
    TurnOutcome give(bool last_turn);

    bool holding() const { return holding_; }

  private:
    TurnOutcome check_order(unsigned char byte);

    TurnFds fds_;
    int timeout_milliseconds_;
    int sides_;
    bool out_is_pipe_;  // a pipe tells how much of what was given is still unread
    bool holding_ = false;
    int turns_taken_ = 0;
    unsigned char last_turn_ = 0;  // the byte of the turn taken last
};

}  // namespace kexbench::bench
