// context.txt: "key: value" lines, one per fact about the sweep, in a fixed order; "finished:"
// is appended after the last count. Offers the keys with their meaning and order, the value
// forms (one line, yes/no, UTC times) and the splitting of a line.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kexbench::formats {

inline constexpr const char* kContextFileName = "context.txt";

struct ContextKey {
    std::string_view name;
    std::string_view meaning;
};

// Every key kexbench writes, in the file's order. Readers ignore keys they do not know, so a
// key may be added, never renamed or dropped.
inline constexpr std::array<ContextKey, 21> kContextKeys{{
    {"kexbench", "the program's version"},
    {"crypto", "the crypto backend and its version, or that the version is unknown"},
    {"crypto_library",
     "the file the X25519 code was loaded from; marked (linked into the program) when static"},
    {"crypto_library_sha256", "that file's SHA-256 (64 hex digits), or unavailable (the reason)"},
    {"crypto_code", "which X25519 implementation of the library ran"},
    {"compiler", "the compiler and its version"},
    {"flags", "the build type and code-generation flags"},
    {"cpu", "the CPU model name"},
    {"cpus", "the CPUs the process could run on (cpulist syntax)"},
    {"tsc_invariant", "yes or no: the time-stamp counter runs at a constant rate"},
    {"tsc_hz", "the counter's measured frequency, whole Hz; 0 when it could not be measured"},
    {"governor", "the CPU frequency governors, comma separated, or unavailable"},
    {"kernel", "the kernel release"},
    {"take_turns", "yes or no: the sweep took turns with a partner on its CPU"},
    {"clock_chain_adds", "dependent adds in one core-clock reading: <N>.readings.txt exist"},
    {"canary", "the contention canary, or unavailable (the reason)"},
    {"canary_ops", "operations in one canary reading; 0 when unavailable"},
    {"reference_exchanges",
     "key exchanges on fixed inputs in one reference reading: <N>.readings.txt have 3 columns"},
    {"run_cpu_time",
     "yes or no: <N>.readings.txt have a 4th column, each run's CPU time in microseconds"},
    {"started", "when the sweep started, UTC (YYYY-MM-DDTHH:MM:SSZ)"},
    {"finished", "when the last count was written, UTC; absent when the sweep did not finish"},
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
using UtcSeconds = std::chrono::sys_seconds;
std::string format_utc_time(UtcSeconds time);
std::optional<UtcSeconds> parse_utc_time(std::string_view text);

}  // namespace kexbench::formats
