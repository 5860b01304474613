// Reads a sweep's context.txt: the build, host and time facts kexbench records with its results.
// Offers RunContext, parse_run_context() and read_run_context(); unknown keys are ignored.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "formats/context_format.hpp"

namespace kexbench::report {

using formats::kContextFileName;
using formats::UtcSeconds;

// A time-stamp counter runs at a processor's nominal clock: a tsc_hz outside this range is a
// broken measurement or an edited file, and times computed from it would be nonsense.
inline constexpr std::uint64_t kMinPlausibleCounterHz = 10'000'000;       // 10 MHz
inline constexpr std::uint64_t kMaxPlausibleCounterHz = 100'000'000'000;  // 100 GHz

// Every field is empty when its line is absent; the file format may gain keys, never lose them.
struct RunContext {
    std::optional<std::string> kexbench;               // version
    std::optional<std::string> crypto;                 // backend and its version
    std::optional<std::string> crypto_library;         // the file its X25519 code came from
    std::optional<std::string> crypto_library_sha256;  // that file's digest
    std::optional<std::string> crypto_code;            // which X25519 implementation ran
    std::optional<std::string> compiler;
    std::optional<std::string> flags;
    std::optional<std::string> cpu;   // model name
    std::optional<std::string> cpus;  // the CPUs the process could run on (cpulist syntax)
    std::optional<bool> tsc_invariant;
    std::optional<std::uint64_t> tsc_hz;  // measured counter frequency; 0 means unknown
    std::optional<std::string> governor;
    std::optional<std::string> kernel;
    std::optional<bool> take_turns;  // the sweep took turns with a partner on its CPU
    // The dependent adds in one core-clock reading; present when the sweep wrote
    // <N>.readings.txt beside each <N>.txt.
    std::optional<std::uint64_t> clock_chain_adds;
    std::optional<std::string> canary;        // the contention canary, or "unavailable (why)"
    std::optional<std::uint64_t> canary_ops;  // operations in one canary reading; 0: none
    // Key exchanges in one reference reading; present when <N>.readings.txt have its third column.
    std::optional<std::uint64_t> reference_exchanges;
    // yes: <N>.readings.txt have a fourth column, each run's process CPU time.
    std::optional<bool> run_cpu_time;
    // The party counts the sweep ran ("3,10,20") and the runs of each; absent: the full sweep.
    std::optional<std::string> counts;
    std::optional<std::uint64_t> runs_per_count;
    std::optional<UtcSeconds> started;
    std::optional<UtcSeconds> finished;  // absent when the sweep did not complete

    // Measured (not 0) but outside the plausible range.
    bool counter_hz_implausible() const {
        return tsc_hz && *tsc_hz != 0 &&
               (*tsc_hz < kMinPlausibleCounterHz || *tsc_hz > kMaxPlausibleCounterHz);
    }

    // The counter frequency when it was measured and is plausible.
    std::optional<double> counter_hz() const {
        if (!tsc_hz || *tsc_hz == 0 || counter_hz_implausible()) return std::nullopt;
        return static_cast<double>(*tsc_hz);
    }
    // The sweep says it read the core clock and the canary before every run.
    bool readings_taken() const { return clock_chain_adds.has_value(); }

    // The counts the sweep ran, ascending: those `counts` gives, or 3 to 20 when it is absent.
    std::vector<unsigned> party_counts() const;
    // The runs in each count's file: `runs_per_count`, or the full sweep's 1000 when absent.
    std::uint64_t runs_of_each_count() const {
        return runs_per_count.value_or(formats::kFullSweepRuns);
    }
    // The sweep ran fewer counts or runs than the full sweep.
    bool partial_sweep() const;
};

// A known key that is present: its type, from the format, its value, and the value's text as
// the file has it.
struct ContextEntry {
    std::string key;
    formats::ContextType type;
    formats::ContextValue value;
    std::string text;
    bool operator==(const ContextEntry&) const = default;
};

// The known keys that are present, in the file's order.
std::vector<ContextEntry> context_entries(const RunContext& context);

// "2026-12-20T09:43:28Z" (UTC, whole seconds), or nothing for any other text.
using formats::format_utc_time;
using formats::parse_utc_time;

// `source` names the file in messages. A line that is not "key: value", a known key with a
// value of the wrong form, or a known key given twice, is an InputError naming the file and the
// line numbers.
RunContext parse_run_context(std::string_view text, const std::string& source);

// The folder's context.txt, or nothing when the folder has none.
std::optional<RunContext> read_run_context(const std::filesystem::path& folder);

}  // namespace kexbench::report
