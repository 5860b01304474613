#include "command_line.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "crypto.hpp"

namespace kexbench::bench {

#ifndef KEXBENCH_VERSION
#define KEXBENCH_VERSION "unknown"
#endif

namespace {

constexpr std::string_view kTakeTurns = "--take-turns";
constexpr std::string_view kRunsOption = "--runs";
constexpr std::string_view kCountsOption = "--counts";
constexpr std::string_view kRingOption = "--ring";

// `low` .. `high` written as plain decimal digits, or nothing.
std::optional<int> parse_number(std::string_view text, int low, int high) {
    if (text.empty() || text.size() > 4 || text.front() == '0') return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (number < low || number > high) return std::nullopt;
    return number;
}

ActionChoice refuse(std::string message) {
    return {ProgramAction::refuse_argument,
            {},
            "kexbench: " + message + "\n",
            std::nullopt,
            full_sweep()};
}

// The value of OPTION given as "OPTION VALUE" or "OPTION=VALUE"; nothing when it has none.
std::optional<std::string_view> option_value(std::string_view option, int argc,
                                             const char* const* argv, int& i) {
    const std::string_view argument = argv[i];
    if (argument != option) return argument.substr(option.size() + 1);
    if (i + 1 < argc) return std::string_view(argv[++i]);
    return std::nullopt;
}

bool is_option(std::string_view argument, std::string_view option) {
    return argument == option || (argument.size() > option.size() && argument.starts_with(option) &&
                                  argument[option.size()] == '=');
}

// "20,3,10": the counts in ascending order, or why the list is refused.
struct CountsChoice {
    std::vector<int> counts;
    std::string refusal;
};

CountsChoice parse_counts(std::string_view text) {
    const std::string wanted =
        "--counts wants party counts from " + std::to_string(kFirstPartyCount) + " to " +
        std::to_string(kLastPartyCount) + ", comma separated (such as 3,10,20), not '" +
        std::string(text) + "'";
    CountsChoice choice;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::optional<int> count =
            parse_number(text.substr(0, comma), kFirstPartyCount, kLastPartyCount);
        if (!count) return {{}, wanted};
        if (std::find(choice.counts.begin(), choice.counts.end(), *count) != choice.counts.end())
            return {{}, "--counts names " + std::to_string(*count) + " twice"};
        choice.counts.push_back(*count);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    std::sort(choice.counts.begin(), choice.counts.end());
    return choice;
}

}  // namespace

ActionChoice choose_action(int argc, const char* const* argv) {
    // A refused argument anywhere wins over --help and --version: it may be a mistyped option
    // that the user expected to change the sweep.
    ActionChoice choice{ProgramAction::sweep, {}, "", std::nullopt, full_sweep()};
    bool count_instructions = false;
    std::optional<int> runs;
    std::optional<std::vector<int>> counts;
    std::optional<int> ring;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            if (choice.action == ProgramAction::sweep) choice.action = ProgramAction::show_help;
        } else if (argument == "--version") {
            if (choice.action == ProgramAction::sweep) {
                choice.action = ProgramAction::show_version;
            }
        } else if (is_option(argument, kTakeTurns)) {
            const auto value = option_value(kTakeTurns, argc, argv, i);
            if (!value) return refuse("--take-turns needs IN_FD,OUT_FD (see --help)");
            if (choice.take_turns) return refuse("--take-turns is given twice");
            const std::optional<TurnFds> fds = parse_turn_fds(*value);
            if (!fds) {
                return refuse("--take-turns wants IN_FD,OUT_FD, two descriptor numbers, not '" +
                              std::string(*value) + "' (see --help)");
            }
            const std::string problem = turn_fds_problem(*fds);
            if (!problem.empty())
                return refuse("--take-turns " + std::string(*value) + ": " + problem);
            choice.take_turns = fds;
        } else if (is_option(argument, kRingOption)) {
            const auto value = option_value(kRingOption, argc, argv, i);
            const std::string range =
                std::to_string(kPairSides) + " to " + std::to_string(kMaxRingSides);
            if (!value)
                return refuse("--ring needs a number of sweeps, " + range + " (see --help)");
            if (ring) return refuse("--ring is given twice");
            ring = parse_number(*value, kPairSides, kMaxRingSides);
            if (!ring)
                return refuse("--ring wants a whole number from " + range + ", not '" +
                              std::string(*value) + "'");
        } else if (argument == "--count-instructions") {
            count_instructions = true;
        } else if (is_option(argument, kRunsOption)) {
            const auto value = option_value(kRunsOption, argc, argv, i);
            if (!value) return refuse("--runs needs a number of runs, 1 to 1000 (see --help)");
            if (runs) return refuse("--runs is given twice");
            runs = parse_number(*value, 1, kMaxRuns);
            if (!runs)
                return refuse("--runs wants a whole number from 1 to 1000, not '" +
                              std::string(*value) + "'");
        } else if (is_option(argument, kCountsOption)) {
            const auto value = option_value(kCountsOption, argc, argv, i);
            if (!value)
                return refuse(
                    "--counts needs a list of party counts, such as 3,10,20 (see --help)");
            if (counts) return refuse("--counts is given twice");
            CountsChoice parsed = parse_counts(*value);
            if (!parsed.refusal.empty()) return refuse(parsed.refusal);
            counts = std::move(parsed.counts);
        } else {
            return {ProgramAction::refuse_argument, argument, unknown_argument_text(argument),
                    std::nullopt, full_sweep()};
        }
    }
    if (ring && !choice.take_turns)
        return refuse("--ring is the number of sweeps taking turns: it needs --take-turns");
    if (count_instructions && choice.take_turns)
        return refuse(
            "--count-instructions does not take turns: counts do not depend on what "
            "else runs");
    if (count_instructions && choice.action == ProgramAction::sweep)
        choice.action = ProgramAction::count_instructions;
    if (counts) choice.plan.party_counts = std::move(*counts);
    choice.plan.runs = runs.value_or(count_instructions ? kDefaultCountedRuns : RUNS);
    choice.turn_sides = ring.value_or(kPairSides);
    return choice;
}

std::string help_text() {
    return "Usage: kexbench [--help | --version] [--take-turns IN_FD,OUT_FD [--ring S]]\n"
           "                [--counts LIST] [--runs R]\n"
           "       kexbench --count-instructions [--counts LIST] [--runs R]   (under valgrind)\n"
           "\n"
           "Measures what an N-party pairwise X25519 key setup costs, for N = 3 to 20 parties,\n"
           "1000 runs each. In every run each party draws a fresh secret key from /dev/urandom,\n"
           "derives its public key, and derives a shared key with every other party.\n"
           "\n"
           "Writes 3.txt ... 20.txt into the current directory (replacing files of those names):\n"
           "the cycle count of each run, comma-terminated; beside each, N.readings.txt: per run,\n"
           "one line \"CHAIN_TICKS CANARY_TICKS REFERENCE_TICKS CPU_US REFERENCE_CPU_US\": the\n"
           "counter ticks of 32768 dependent adds (core clock = 32768 x tsc_hz / CHAIN_TICKS)\n"
           "and of a vector-multiply canary that slows when another thread shares the core\n"
           "(0 without AVX), both taken just before the run, of one key exchange on fixed\n"
           "inputs taken just after it, all outside its windows, and the process CPU time in\n"
           "microseconds of the run and of that key exchange, which tell one that shared its CPU;\n"
           "and context.txt: the build, crypto library, CPU, counter frequency, the readings'\n"
           "lengths and start and end times of the sweep.\n"
           "Prints a summary block per party count on standard output; the run context, warnings\n"
           "and progress go to standard error. A full sweep takes a few minutes of one core\n"
           "(about 2 minutes with libsodium on a 2.6 GHz server core). Pin it for steadier\n"
           "figures: taskset -c 2 kexbench. Analyse the results with kexbench-report.\n"
           "\n"
           "--take-turns IN_FD,OUT_FD\n"
           "    Take turns with a partner process, run by run: before each run wait for one byte\n"
           "    on descriptor IN_FD, after it write one byte to OUT_FD, both outside the measured\n"
           "    windows. Files, summaries and progress are written before the byte goes out, and\n"
           "    the first byte is awaited before anything else. Two sweeps pinned to one CPU and\n"
           "    connected crosswise (scripts/compare.sh --schedule lockstep) then see the same\n"
           "    state of the machine, run for run. The bytes number the turns of the pair: the\n"
           "    one that grants turn k (counted over both sides from 1) holds k mod 256, so a\n"
           "    side reads 1 or 2 first and then 2 more each time, and after turn k it writes\n"
           "    k + 1. If the partner closes its end, a read or write fails, no byte comes for\n"
           "    60 s, a byte is out of that order, a second one waits behind it, or the partner\n"
           "    has not read the byte given to it before, the runs did not alternate: the\n"
           "    sweep stops with exit status 1 and no\n"
           "    result file for the count in progress; a partner gone after the last run is a\n"
           "    clean end. context.txt says take_turns: yes. Both partners must be given the same\n"
           "    --counts and --runs (kexbench-report refuses to pair sweeps that differ).\n"
           "\n"
           "--ring S\n"
           "    With --take-turns: S sweeps (2 to 255, default 2) take turns in a ring, each\n"
           "    reading its turns from the one before it and giving them to the one after it\n"
           "    (scripts/compare.sh --schedule ring). The turns are numbered over all S sides:\n"
           "    a side reads 1 to S first and then S more each time, and the checks above hold.\n"
           "\n"
           "--counts LIST, --runs R\n"
           "    A shorter sweep, for quick comparisons: only the party counts in LIST (3 to 20,\n"
           "    comma separated, no count twice, such as 3,10,20; run in ascending order) and R\n"
           "    runs of each (1 to 1000). Only those counts' files are written (other <N>.txt in\n"
           "    the folder stay as they were); each summary block is printed as usual, its Avg\n"
           "    over R runs and COV over all the sweep's runs. context.txt records both (counts,\n"
           "    runs_per_count). Without them: the full sweep, 3 to 20, 1000 runs each.\n"
           "\n"
           "--count-instructions [--counts LIST] [--runs R]\n"
           "    Count the instructions of every stored window instead of timing it, under\n"
           "    Valgrind: valgrind --tool=callgrind --combine-dumps=yes kexbench\n"
           "    --count-instructions. R runs per count (1 to 1000, default 10); after each\n"
           "    window, callgrind dumps its count labelled \"kexbench window N=<N> run=<i>\".\n"
           "    Writes context.txt and no result files, and prints \"Counted <N> parties,\n"
           "    <R> runs\" per count; scripts/count-instructions.sh runs it and turns the\n"
           "    dumps into <N>.instructions.txt. Refused outside Valgrind (exit status 1).\n"
           "\n"
           "Any other argument, a --take-turns value that is not two open, different\n"
           "descriptors (IN_FD readable, OUT_FD writable, neither 1 nor 2), or a --ring,\n"
           "--counts or --runs value outside the above, is refused with exit status 2, before "
           "anything is\n"
           "run or written.\n";
}

std::string unknown_argument_text(std::string_view argument) {
    return "kexbench: unknown argument '" + std::string(argument) + "' (see --help)\n";
}

std::string version_text() {
    return std::string("kexbench ") + KEXBENCH_VERSION + " (" + crypto_backend_description() +
           ")\n";
}

}  // namespace kexbench::bench
