// context.txt: "key: value" lines, one per fact about the sweep, in a fixed order; "finished:"
// is appended after the last count. Offers RunContext, the record both programs share, its keys
// with their type, meaning and order, the value forms, and the file's lines written and split.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kexbench::formats {

inline constexpr const char* kContextFileName = "context.txt";

using UtcSeconds = std::chrono::sys_seconds;

// What a key's value is; a reader refuses a value of another form.
enum class ContextType {
    text,           // one line, any text
    yes_no,         // yes or no
    whole,          // a whole number
    whole_above_0,  // a whole number above 0: readers divide by it
    hz,             // a frequency in whole Hz; 0 when it could not be measured
    utc_time,       // UTC, whole seconds: 2026-12-20T09:43:28Z
    party_counts,   // ascending party counts above 0, comma separated: 3,10,20
};

// A value read by its type: text (party counts too, as the file has them), yes/no, a whole
// number (whole, above 0 or Hz) or a time.
using ContextValue = std::variant<std::string, bool, std::uint64_t, UtcSeconds>;

// Which of ContextValue's alternatives holds a value of `type`.
constexpr std::size_t context_value_index(ContextType type) {
    switch (type) {
        case ContextType::text:
        case ContextType::party_counts:
            return 0;
        case ContextType::yes_no:
            return 1;
        case ContextType::whole:
        case ContextType::whole_above_0:
        case ContextType::hz:
            return 2;
        case ContextType::utc_time:
            break;
    }
    return 3;
}

// A time-stamp counter runs at a processor's nominal clock: a tsc_hz outside this range is a
// broken measurement or an edited file, and times computed from it would be nonsense.
inline constexpr std::uint64_t kMinPlausibleCounterHz = 10'000'000;       // 10 MHz
inline constexpr std::uint64_t kMaxPlausibleCounterHz = 100'000'000'000;  // 100 GHz

// Every fact context.txt holds, one member per key: kexbench fills it and writes it, the report
// reads it back. A member is empty when its line is absent (an older sweep, or none taken).
struct RunContext {
    std::optional<std::string> kexbench;
    std::optional<std::string> crypto;
    std::optional<std::string> crypto_library;
    std::optional<std::string> crypto_library_sha256;
    std::optional<std::string> crypto_code;
    std::optional<std::string> compiler;
    std::optional<std::string> flags;
    std::optional<std::string> cpu;
    std::optional<std::string> cpus;
    std::optional<bool> tsc_invariant;
    std::optional<std::uint64_t> tsc_hz;
    std::optional<std::string> governor;
    std::optional<std::string> kernel;
    std::optional<std::string> cpu_features;
    std::optional<bool> virtual_machine;
    std::optional<bool> take_turns;
    std::optional<std::uint64_t> clock_chain_adds;
    std::optional<std::string> canary;
    std::optional<std::uint64_t> canary_ops;
    std::optional<std::uint64_t> reference_exchanges;
    std::optional<bool> run_cpu_time;
    std::optional<std::string> counts;  // as the file has it: "3,10,20"
    std::optional<std::uint64_t> runs_per_count;
    std::optional<UtcSeconds> started;
    std::optional<UtcSeconds> finished;

    bool operator==(const RunContext&) const = default;

    // Measured (not 0) but outside the range a time-stamp counter can tick at.
    bool counter_hz_implausible() const;
    // The counter frequency when it was measured and is plausible.
    std::optional<double> counter_hz() const;
    // The sweep says it read the core clock and the canary before every run.
    bool readings_taken() const { return clock_chain_adds.has_value(); }
    // The counts the sweep ran, ascending: those `counts` gives, or 3 to 20 when it is absent.
    std::vector<unsigned> party_counts() const;
    // The runs in each count's file: `runs_per_count`, or the full sweep's 1000 when absent.
    std::uint64_t runs_of_each_count() const;
    // The sweep ran fewer counts or runs than the full sweep.
    bool partial_sweep() const;
};

// Where a key's value is kept: a member holding one of ContextValue's alternatives.
template <class Value>
struct MemberFor;
template <class... T>
struct MemberFor<std::variant<T...>> {
    using type = std::variant<std::optional<T> RunContext::*...>;
};
using ContextMember = MemberFor<ContextValue>::type;

struct ContextKey {
    std::string_view name;
    ContextType type;
    std::string_view meaning;
    ContextMember member;
};

// Every key kexbench writes, in the file's order, and the member that keeps it. Readers ignore
// keys they do not know, so a key may be added, never renamed or dropped.
inline constexpr auto kContextKeys = std::to_array<ContextKey>({
    {"kexbench", ContextType::text, "the program's version", &RunContext::kexbench},
    {"crypto", ContextType::text,
     "the crypto backend and its version, or that the version is unknown", &RunContext::crypto},
    {"crypto_library", ContextType::text,
     "the file the X25519 code was loaded from; marked (linked into the program) when static",
     &RunContext::crypto_library},
    {"crypto_library_sha256", ContextType::text,
     "that file's SHA-256 (64 hex digits), or unavailable (the reason)",
     &RunContext::crypto_library_sha256},
    {"crypto_code", ContextType::text, "which X25519 implementation of the library ran",
     &RunContext::crypto_code},
    {"compiler", ContextType::text, "the compiler and its version", &RunContext::compiler},
    {"flags", ContextType::text, "the build type and code-generation flags", &RunContext::flags},
    {"cpu", ContextType::text, "the CPU model name", &RunContext::cpu},
    {"cpus", ContextType::text, "the CPUs the process could run on (cpulist syntax)",
     &RunContext::cpus},
    {"tsc_invariant", ContextType::yes_no,
     "yes or no: the time-stamp counter runs at a constant rate", &RunContext::tsc_invariant},
    {"tsc_hz", ContextType::hz,
     "the counter's measured frequency, whole Hz; 0 when it could not be measured",
     &RunContext::tsc_hz},
    {"governor", ContextType::text, "the CPU frequency governors, comma separated, or unavailable",
     &RunContext::governor},
    {"kernel", ContextType::text, "the kernel release", &RunContext::kernel},
    {"cpu_features", ContextType::text,
     "the instruction-set features X25519 libraries choose their code by, of adx, avx, avx2, "
     "avx512f, avx512ifma and bmi2: those the CPU and kernel offer, sorted, or none",
     &RunContext::cpu_features},
    {"virtual_machine", ContextType::yes_no,
     "yes or no: the CPU reports a hypervisor (the kernel's hypervisor flag)",
     &RunContext::virtual_machine},
    {"take_turns", ContextType::yes_no, "yes or no: the sweep took turns with a partner on its CPU",
     &RunContext::take_turns},
    {"clock_chain_adds", ContextType::whole_above_0,
     "dependent adds in one core-clock reading: <N>.readings.txt exist",
     &RunContext::clock_chain_adds},
    {"canary", ContextType::text, "the contention canary, or unavailable (the reason)",
     &RunContext::canary},
    {"canary_ops", ContextType::whole, "operations in one canary reading; 0 when unavailable",
     &RunContext::canary_ops},
    {"reference_exchanges", ContextType::whole_above_0,
     "key exchanges on fixed inputs in one reference reading: <N>.readings.txt have 3 columns",
     &RunContext::reference_exchanges},
    {"run_cpu_time", ContextType::yes_no,
     "yes or no: <N>.readings.txt have a 4th column, each run's CPU time in microseconds",
     &RunContext::run_cpu_time},
    {"counts", ContextType::party_counts,
     "the party counts the sweep ran, ascending; absent: 3 to 20, the full sweep",
     &RunContext::counts},
    {"runs_per_count", ContextType::whole_above_0,
     "the runs of each count, the figures in each <N>.txt; absent: 1000",
     &RunContext::runs_per_count},
    {"started", ContextType::utc_time, "when the sweep started, UTC (YYYY-MM-DDTHH:MM:SSZ)",
     &RunContext::started},
    {"finished", ContextType::utc_time,
     "when the last count was written, UTC; absent when the sweep did not finish",
     &RunContext::finished},
});

// Each key is kept in a member that holds its type's values, and in no other key's.
consteval bool keys_fit_their_members() {
    for (std::size_t i = 0; i < kContextKeys.size(); ++i) {
        if (kContextKeys[i].member.index() != context_value_index(kContextKeys[i].type))
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (kContextKeys[j].member == kContextKeys[i].member ||
                kContextKeys[j].name == kContextKeys[i].name)
                return false;
    }
    return true;
}
static_assert(keys_fit_their_members(), "a context.txt key shares a member or has another type");

// The value `key` has in `context`, or nothing when it is absent.
std::optional<ContextValue> context_value(const RunContext& context, const ContextKey& key);
// Keeps `value`, which must hold the alternative of the key's type.
void set_context_value(RunContext& context, const ContextKey& key, const ContextValue& value);

// The file's lines for every key `context` holds, in the format's order: what kexbench writes.
std::string context_text(const RunContext& context);

// The key's name; a name outside kContextKeys does not compile.
consteval std::string_view context_key(std::string_view name) {
    for (const ContextKey& key : kContextKeys)
        if (key.name == name) return key.name;
    throw "not a context.txt key";
}

// "key: value\n" with the value on one line: control characters become spaces, outer spaces
// go, and an empty value reads "unknown".
std::string context_line(std::string_view key, std::string_view value);

// A line as "key: value" (a trailing '\r' dropped), or nothing when it has no ": " after a
// non-empty key.
std::optional<std::pair<std::string_view, std::string_view>> split_context_line(
    std::string_view line);

std::string_view yes_no(bool value);
std::optional<bool> parse_yes_no(std::string_view text);

// "2026-12-20T09:43:28Z" (UTC, whole seconds, years 0000..9999), or nothing for any other text.
std::string format_utc_time(UtcSeconds time);
std::optional<UtcSeconds> parse_utc_time(std::string_view text);

// The counts a full sweep runs, and the runs of each, which a context without `counts` or
// `runs_per_count` stands for.
inline constexpr unsigned kFullSweepFirstCount = 3;
inline constexpr unsigned kFullSweepLastCount = 20;
inline constexpr std::uint64_t kFullSweepRuns = 1000;

// "3,10,20": ascending, distinct, each a decimal without sign or leading zeros above 0 and at
// most 999; nothing for any other text, including an empty list.
std::optional<std::vector<unsigned>> parse_party_counts(std::string_view text);
// The list as parse_party_counts() reads it; the counts must be ascending and above 0.
std::string format_party_counts(const std::vector<unsigned>& counts);

// The value `text` gives a key of `type`, or nothing when the text has another form.
std::optional<ContextValue> parse_context_value(ContextType type, std::string_view text);
// The value as the file has it; parse_context_value() reads it back unchanged.
std::string context_value_text(const ContextValue& value);
// The form a value of `type` has, for messages: "a whole number of Hz".
std::string_view context_value_form(ContextType type);

}  // namespace kexbench::formats
