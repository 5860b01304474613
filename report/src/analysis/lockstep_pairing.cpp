/*
 * Decides whether two sweep sets ran in lockstep and, if so, pairs them round by round and run by
 * run. pair_sides() needs three things to agree: the runner's record names both sides, its
 * schedule is lockstep, and each sweep's context says it took turns. Where one is lacking, it
 * returns a pairing without rounds, with the reason or problem where there is one to tell. Once
 * they agree, rounds, party counts or run counts that do not match throw InputError, since pairing
 * them anyway would set unrelated runs side by side.
 */
#include "analysis/lockstep_pairing.hpp"

#include <stdexcept>
#include <system_error>

#include "input/result_dir.hpp"
#include "input/result_file.hpp"

namespace kexbench::report {
namespace {

constexpr const char* kLockstep = "lockstep";

// Where the side named like `set`'s folder stands in the runner's order of sides, if it is one.
std::optional<std::size_t> side_position(const RunnerRecord& record, const SweepSet& set) {
    const std::string name = absolute_folder(set.folder).filename().string();
    for (std::size_t k = 0; k < record.sides.size(); ++k)
        if (record.sides[k] == name) return k;
    return std::nullopt;
}

// The sweep's path relative to its set, so that the same round has the same name on both sides.
std::string round_name(const SweepSet& set, const Sweep& sweep) {
    return sweep.folder.lexically_relative(set.folder).string();
}

std::string names_of(const SweepSet& set) {
    std::string names;
    for (const Sweep& sweep : set.sweeps)
        names += (names.empty() ? "" : ", ") + round_name(set, sweep);
    return names;
}

std::filesystem::path result_file(const Sweep& sweep, unsigned parties) {
    return sweep.folder / (std::to_string(parties) + ".txt");
}

// "3" -> 3; nothing for "03", "0", "x" or a number too large to be a round.
std::optional<unsigned> round_number(const std::string& name) {
    // Six digits are at most 999999, which keeps the sum below from overflowing.
    if (name.empty() || name.size() > 6 || name.front() == '0') return std::nullopt;
    unsigned number = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return number;
}

constexpr const char* kRefusal = "cannot pair the lockstep sides: ";

// Walks both result lists like a merge, which needs them in ascending party order. Equal party
// counts are paired and both indexes move on; the first count found on one side only throws. With
// 2, 3, 5 in A and 2, 5 in B, the walk pairs 2, then names A's 3.txt as the file without a
// partner.
PairedRound pair_round(const SweepSet& set_a, const Sweep& a, const Sweep& b) {
    PairedRound round{round_name(set_a, a), {}, std::nullopt};
    std::size_t i = 0, j = 0;
    while (i < a.results.size() || j < b.results.size()) {
        const bool in_a = i < a.results.size(), in_b = j < b.results.size();
        if (in_a && in_b && a.results[i].parties == b.results[j].parties) {
            const PartyResult& ra = a.results[i++];
            const PartyResult& rb = b.results[j++];
            if (ra.cycles.size() != rb.cycles.size())
                throw InputError(std::string(kRefusal) + result_file(a, ra.parties).string() +
                                 " holds " + std::to_string(ra.cycles.size()) + " runs and " +
                                 result_file(b, rb.parties).string() + " " +
                                 std::to_string(rb.cycles.size()) +
                                 "; run i of one side must have run next to run i of the other");
            round.counts.push_back({ra.parties, ra.cycles, rb.cycles});
            continue;
        }
        // The smaller party count is the one without a partner, because the other list has already
        // passed the place where it would stand. If one list has ended, the other holds the extra
        // count.
        const bool only_a = in_a && (!in_b || a.results[i].parties < b.results[j].parties);
        const Sweep& has = only_a ? a : b;
        const Sweep& lacks = only_a ? b : a;
        const unsigned parties = only_a ? a.results[i].parties : b.results[j].parties;
        throw InputError(std::string(kRefusal) + result_file(has, parties).string() +
                         " has no partner " + result_file(lacks, parties).string() +
                         "; both sides of a round must hold the same party counts (remove an "
                         "interrupted round, or compare it without pairing by copying the "
                         "sides elsewhere)");
    }
    return round;
}

}  // namespace

SidePairing pair_sides(const SweepSet& a, std::span<const std::optional<RunContext>> contexts_a,
                       const SweepSet& b, std::span<const std::optional<RunContext>> contexts_b,
                       const std::optional<PairRunner>& runner) {
    // A pair of counter ticks and core cycles would give the core clock's ratio as a change.
    if (a.values != b.values)
        throw std::invalid_argument("pair_sides: the sides' values are in different units");
    SidePairing pairing;
    if (!runner) return pairing;
    const std::filesystem::path* folder = &runner->folder;
    const RunnerRecord* record = &runner->record;
    // Two of the runner's sides: a and b, or any two of a ring's.
    const std::optional<std::size_t> position_a = side_position(*record, a);
    const std::optional<std::size_t> position_b = side_position(*record, b);
    // Without both sides in the record, its schedule says nothing about them, so the pairing stays
    // empty.
    if (!position_a || !position_b) return pairing;
    pairing.schedule = record->schedule;
    pairing.runner_problems = record->problems;
    pairing.runner_files = {*folder / kRunnerFileName};
    if (pairing.schedule && pairing.schedule != kLockstep) {
        // Sweeps that took turns ran in lockstep, whatever the record says.
        for (const auto& [set, contexts] : {std::pair{&a, contexts_a}, std::pair{&b, contexts_b}})
            for (std::size_t k = 0; k < set->sweeps.size() && k < contexts.size(); ++k) {
                // The first such sweep is enough: it is reported as a contradiction of the record,
                // and the sides stay unpaired.
                if (!contexts[k] || contexts[k]->take_turns != true) continue;
                const std::filesystem::path file = set->sweeps[k].folder / kContextFileName;
                pairing.runner_problems.push_back(
                    (*folder / kRunnerFileName).string() + " says schedule: " + *pairing.schedule +
                    ", but " + file.string() +
                    " says take_turns: yes; the sides are compared as sets of sweeps");
                pairing.runner_files.push_back(file);
                return pairing;
            }
    }
    // A record without a schedule ends here too, as an empty optional differs from lockstep.
    if (pairing.schedule != kLockstep) return pairing;

    const auto took_turns = [&](const SweepSet& set,
                                std::span<const std::optional<RunContext>> contexts) {
        for (std::size_t k = 0; k < set.sweeps.size(); ++k) {
            // A context list shorter than the sweeps counts as missing contexts and is not read
            // past its end.
            const std::optional<RunContext>& context =
                k < contexts.size() ? contexts[k] : std::nullopt;
            if (context && context->take_turns == true) continue;
            const std::filesystem::path file = set.sweeps[k].folder / kContextFileName;
            pairing.not_paired_reason =
                (*folder / kRunnerFileName).string() + " says schedule: lockstep, but " +
                file.string() + (context ? " does not say take_turns: yes" : " is missing") +
                ", so the sides are compared as sets of sweeps, not run by run";
            pairing.not_paired_files = {*folder / kRunnerFileName, file};
            return false;
        }
        return true;
    };
    // Stops at the first sweep that fails, A's before B's, so the reason names one file even if
    // several lack the line.
    if (!took_turns(a, contexts_a) || !took_turns(b, contexts_b)) return pairing;

    // Sizes are compared first, which keeps the index into B's sweeps in range, and the loop ends
    // at the first name that differs. Names are compared position by position, so both sets must
    // list their rounds in the same order.
    bool rounds_match = a.sweeps.size() == b.sweeps.size();
    for (std::size_t k = 0; rounds_match && k < a.sweeps.size(); ++k)
        rounds_match = round_name(a, a.sweeps[k]) == round_name(b, b.sweeps[k]);
    if (!rounds_match)
        throw InputError(std::string(kRefusal) + a.folder.string() + " holds rounds " +
                         names_of(a) + " and " + b.folder.string() + " holds " + names_of(b) +
                         "; sweep k of one side must have run in lockstep with sweep k of the "
                         "other");
    for (std::size_t k = 0; k < a.sweeps.size(); ++k) {
        PairedRound round = pair_round(a, a.sweeps[k], b.sweeps[k]);
        if (record->a_first_in_odd_rounds)
            if (const auto number = round_number(round.name)) {
                // A is the runner's earlier side: given the other way round, B came first.
                const bool a_is_earlier = *position_a < *position_b;
                // If A is the runner's second side, round 3 gives true == false, so B ran first,
                // and round 2 gives false == false, so A did.
                round.a_first = (*number % 2 == 1) == a_is_earlier;
            }
        pairing.rounds.push_back(std::move(round));
    }
    return pairing;
}

}  // namespace kexbench::report
