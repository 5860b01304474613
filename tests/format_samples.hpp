// What the round-trip test has kexbench write and kexbench-report read back: a run context with
// every key, one count's run figures and its readings, the extremes of each field included.
// Plain types only, so that both programs' headers can use it. Offers the sample_* functions.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace format_samples {

inline constexpr unsigned kParties = 7;
inline constexpr std::size_t kRuns = 1000;  // kexbench's RUNS

// 0, 1, the largest 64-bit value, then figures of every length.
inline std::vector<std::uint64_t> sample_results() {
    std::vector<std::uint64_t> values{0, 1, 18446744073709551615u};
    for (std::size_t i = values.size(); i < kRuns; ++i)
        values.push_back((std::uint64_t{1} << (i % 64)) + i * 7919);
    return values;
}

// Per run: chain, canary and reference ticks. The chain and the reference are never 0; a
// canary reading may be (no canary).
inline std::vector<std::array<std::uint64_t, 5>> sample_readings() {
    std::vector<std::array<std::uint64_t, 5>> readings{
        {1, 0, 1, 0, 0},
        {18446744073709551615u, 18446744073709551615u, 18446744073709551615u, 18446744073709551615u,
         18446744073709551615u}};
    for (std::size_t i = readings.size(); i < kRuns; ++i)
        readings.push_back({50'000 + i * 13, i % 3 == 0 ? 0 : 9'000 + i, 12'000 + i * 5,
                            400 + i * 7, 30 + i % 11});
    return readings;
}

inline constexpr std::time_t kStarted = 1797759808;   // 2026-12-20T09:43:28Z
inline constexpr std::time_t kFinished = 1797759905;  // 2026-12-20T09:45:05Z

// The key: value lines as context.txt must hold them, in order: what the reader gives back.
inline std::vector<std::pair<std::string, std::string>> sample_context_lines() {
    return {{"kexbench", "0.1.0"},
            {"crypto", "libsodium 1.0.18"},
            {"crypto_library", "/usr/lib/x86_64-linux-gnu/libsodium.so.23.3.0"},
            {"crypto_library_sha256",
             "0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0"},
            {"crypto_code", "sandy2x (AVX, chosen at run time)"},
            {"compiler", "g++ 12.2.0"},
            {"flags", "Release, -mavx (AVX on, AVX2 off)"},
            {"cpu", "AMD EPYC 7B13 64-Core Processor"},  // written with a newline and tabs
            {"cpus", "0-3,7"},
            {"tsc_invariant", "no"},
            {"tsc_hz", "2596123457"},
            {"governor", "performance,schedutil"},
            {"kernel", "6.1.0-18-amd64"},
            {"take_turns", "yes"},
            {"clock_chain_adds", "65536"},
            {"canary", "unavailable (the CPU has no AVX)"},
            {"canary_ops", "0"},
            {"reference_exchanges", "1"},
            {"run_cpu_time", "yes"},
            {"counts", "7"},  // the one count the sample writes
            {"runs_per_count", "1000"},
            {"started", "2026-12-20T09:43:28Z"},
            {"finished", "2026-12-20T09:45:05Z"}};
}

}  // namespace format_samples
