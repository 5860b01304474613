// context.txt: "key: value" lines, one per fact about the sweep, in a fixed order; "finished:"
// is appended after the last count. Offers the keys with their type, meaning and order, the
// value forms (one line, yes/no, whole numbers, UTC times) and the splitting of a line.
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

struct ContextKey {
    std::string_view name;
    ContextType type;
    std::string_view meaning;
};

// Every key kexbench writes, in the file's order. Readers ignore keys they do not know, so a
// key may be added, never renamed or dropped.
inline constexpr std::array<ContextKey, 23> kContextKeys{{
    {"kexbench", ContextType::text, "the program's version"},
    {"crypto", ContextType::text,
     "the crypto backend and its version, or that the version is unknown"},
    {"crypto_library", ContextType::text,
     "the file the X25519 code was loaded from; marked (linked into the program) when static"},
    {"crypto_library_sha256", ContextType::text,
     "that file's SHA-256 (64 hex digits), or unavailable (the reason)"},
    {"crypto_code", ContextType::text, "which X25519 implementation of the library ran"},
    {"compiler", ContextType::text, "the compiler and its version"},
    {"flags", ContextType::text, "the build type and code-generation flags"},
    {"cpu", ContextType::text, "the CPU model name"},
    {"cpus", ContextType::text, "the CPUs the process could run on (cpulist syntax)"},
    {"tsc_invariant", ContextType::yes_no,
     "yes or no: the time-stamp counter runs at a constant rate"},
    {"tsc_hz", ContextType::hz,
     "the counter's measured frequency, whole Hz; 0 when it could not be measured"},
    {"governor", ContextType::text, "the CPU frequency governors, comma separated, or unavailable"},
    {"kernel", ContextType::text, "the kernel release"},
    {"take_turns", ContextType::yes_no,
     "yes or no: the sweep took turns with a partner on its CPU"},
    {"clock_chain_adds", ContextType::whole_above_0,
     "dependent adds in one core-clock reading: <N>.readings.txt exist"},
    {"canary", ContextType::text, "the contention canary, or unavailable (the reason)"},
    {"canary_ops", ContextType::whole, "operations in one canary reading; 0 when unavailable"},
    {"reference_exchanges", ContextType::whole_above_0,
     "key exchanges on fixed inputs in one reference reading: <N>.readings.txt have 3 columns"},
    {"run_cpu_time", ContextType::yes_no,
     "yes or no: <N>.readings.txt have a 4th column, each run's CPU time in microseconds"},
    {"counts", ContextType::party_counts,
     "the party counts the sweep ran, ascending; absent: 3 to 20, the full sweep"},
    {"runs_per_count", ContextType::whole_above_0,
     "the runs of each count, the figures in each <N>.txt; absent: 1000"},
    {"started", ContextType::utc_time, "when the sweep started, UTC (YYYY-MM-DDTHH:MM:SSZ)"},
    {"finished", ContextType::utc_time,
     "when the last count was written, UTC; absent when the sweep did not finish"},
}};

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
