// What handing the turn over costs: two processes on the CPUs this one may use (pin it to one
// with taskset) pass the turn back and forth through kexbench's own TurnTaker, with no run in
// between. Prints the wall time of one handover (one byte written, one context switch, one byte
// read). Usage: kexbench-turn-handover [HANDOVERS] (default 200000).
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "monotonic_clock.hpp"
#include "turn_taking.hpp"

using namespace kexbench::bench;

namespace {

// Takes and gives `turns` turns; the process that goes first gets the first byte from main.
int take_turns(TurnFds fds, int turns) {
    TurnTaker taker(fds, kTurnTimeoutMilliseconds);
    for (int i = 0; i < turns; ++i) {
        const TurnOutcome taken = taker.take();
        const TurnOutcome given = taken.ok ? taker.give(i == turns - 1) : taken;
        if (!given.ok) {
            std::fprintf(stderr, "%s\n", given.message.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int handovers = argc > 1 ? std::atoi(argv[1]) : 200000;
    if (handovers < 2) {
        std::fprintf(stderr, "usage: kexbench-turn-handover [HANDOVERS >= 2]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    int a_to_b[2], b_to_a[2];
    if (pipe(a_to_b) != 0 || pipe(b_to_a) != 0) {
        std::perror("kexbench-turn-handover: pipe");
        return 1;
    }
    const int turns_each = handovers / 2;
    const double start = monotonic_seconds();
    const pid_t b = fork();
    if (b == 0) _exit(take_turns({a_to_b[0], b_to_a[1]}, turns_each));
    if (write(b_to_a[1], &kFirstTurnByte, 1) != 1) return 1;  // A goes first
    const int a_status = take_turns({b_to_a[0], a_to_b[1]}, turns_each);
    int b_status = 0;
    waitpid(b, &b_status, 0);
    const double seconds = monotonic_seconds() - start;
    if (a_status != 0 || !WIFEXITED(b_status) || WEXITSTATUS(b_status) != 0) return 1;
    std::printf("%d handovers in %.3f s: %.2f us per handover\n", 2 * turns_each, seconds,
                seconds / (2.0 * turns_each) * 1e6);
    return 0;
}
