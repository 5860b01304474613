// What the round-trip test has kexbench write and kexbench-report read back: a run context with
// every key, one count's run figures and its readings, the extremes of each field included.
// Plain types and the formats library only, so that both programs can use it. Offers sample_*.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "formats/context_format.hpp"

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

// A context with every key of the format, each a value of its type that no other key has, and
// the count, runs and times the other samples have: a key added to the format gets one by its type.
inline kexbench::formats::RunContext sample_context() {
    namespace fmt = kexbench::formats;
    fmt::RunContext context;
    for (std::size_t i = 0; i < fmt::kContextKeys.size(); ++i) {
        const fmt::ContextKey& key = fmt::kContextKeys[i];
        std::string text;
        switch (key.type) {
            case fmt::ContextType::text:
                text = std::string(key.name) + " of a sample sweep";
                break;
            case fmt::ContextType::yes_no:
                text = i % 2 ? "yes" : "no";
                break;
            case fmt::ContextType::whole:
                text = std::to_string(i * 10);
                break;
            case fmt::ContextType::whole_above_0:
                text = std::to_string(i * 10 + 1);
                break;
            case fmt::ContextType::hz:
                text = std::to_string(2'596'123'400 + i);
                break;
            case fmt::ContextType::utc_time:
                text = fmt::format_utc_time(fmt::UtcSeconds(std::chrono::seconds(kStarted + i)));
                break;
            case fmt::ContextType::party_counts:
                text = std::to_string(kParties);  // the one count the sample writes
                break;
        }
        fmt::set_context_value(context, key, *fmt::parse_context_value(key.type, text));
    }
    context.runs_per_count = kRuns;
    context.run_cpu_time = true;  // the sample readings have each run's CPU time
    context.started = fmt::UtcSeconds(std::chrono::seconds(kStarted));
    context.finished = fmt::UtcSeconds(std::chrono::seconds(kFinished));
    return context;
}

}  // namespace format_samples
