// Sides from several machines as one table: each side's machine (its CPU and features) and build
// (library and code, told apart by folder name where a machine ran two), the folders of one
// machine and build pooled as a set, one row per build and one column per machine. Offers
// MachineKey, BuildKey, BuildRow, MachineGroups, group_by_machine(), pooled_sides(),
// MachineCell, Machine, MachineBuild and MachineTable.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/comparison.hpp"
#include "analysis/log_interval.hpp"
#include "input/loaded_side.hpp"

namespace kexbench::report {

// What a machine is known by: its CPU model and the features X25519 code is chosen by (nothing
// for an older folder, which joins the one machine of its CPU if there is exactly one).
struct MachineKey {
    std::optional<std::string> cpu, cpu_features;
    bool operator==(const MachineKey&) const = default;
};

// What a build is known by on one machine: its folder's name, its library and its code. Its
// library file differs from machine to machine and is not part of it.
struct BuildKey {
    std::string name;
    std::optional<std::string> crypto, crypto_code;
    bool operator==(const BuildKey&) const = default;
};

// A row of the table: one library and code on every machine, or, where a machine ran two builds
// of one library and code (two compilers' Monocypher, say), one folder name of them.
struct BuildRow {
    std::string label;  // the folder's name when the same on every machine, else library, code
    std::optional<std::string> crypto, crypto_code;
};

struct MachineGroup {
    MachineKey key;
    std::optional<bool> virtual_machine;  // its first side's
    // Per build on this machine, in the order they first appear: the sides (indices into the
    // loaded sides) that pool into it, and its row.
    std::vector<BuildKey> builds;
    std::vector<std::vector<std::size_t>> sides;
    std::vector<std::size_t> rows;
};

struct MachineGroups {
    std::vector<MachineGroup> machines;  // in the order they first appear
    std::vector<BuildRow> rows;          // in the order their first build appears
};

// Each side's machine by its first sweep's context; nothing when the sides span fewer than two
// machines of a known CPU (they are compared or ranked as one machine's).
std::optional<MachineGroups> group_by_machine(const LoadedSides& loaded);

// One machine's builds as sides of their own, each build's folders pooled into one set; the
// runner's records kept for builds of one folder.
LoadedSides pooled_sides(const LoadedSides& loaded, const MachineGroup& machine);

// One build on one machine, as that machine's own ranking gives it.
struct MachineCell {
    std::vector<std::string> folders;  // as given, pooled
    std::size_t sweeps = 0;
    std::size_t rank = 0;              // 1 for the machine's cheapest
    std::optional<double> derivation;  // b in core cycles; nothing without a fit
    std::optional<Interval> derivation_ci;
    bool trustworthy = false;
    // b over the machine's cheapest's, judged as that machine's ranking judges it.
    std::optional<double> ratio_to_cheapest;
    std::optional<Interval> ratio_to_cheapest_ci;
    std::string ratio_no_interval;
    std::optional<Judged> judged;
    bool tied_with_above = false;
    std::optional<double> clock_hz;  // the build's median core clock on this machine
    std::optional<double> seconds_per_derivation;
    std::optional<Interval> seconds_per_derivation_ci;
};

struct Machine {
    std::string name;         // the user's, or its CPU and features
    bool given_name = false;  // the user named it
    std::optional<std::string> cpu, cpu_features;
    std::optional<bool> virtual_machine;
};

struct MachineBuild {
    std::string label;  // the folder's name, with library and code when two builds share it
    std::optional<std::string> crypto, crypto_code;
    std::vector<std::optional<MachineCell>> cells;  // one per machine, empty where not run
};

struct MachineTable {
    std::vector<Machine> machines;
    std::vector<MachineBuild> builds;  // by their rank on the first machine, then the next...
};

// "Test CPU 9000 (adx,avx2)", or "(features unknown)" for older folders.
std::string machine_name(const MachineKey& key);

}  // namespace kexbench::report
