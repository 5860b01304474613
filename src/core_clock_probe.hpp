// The core clock and the contention of the vector units, read between runs: a chain of dependent
// adds timed with the cycle counter, and a throughput canary of vpmuludq (AVX), the multiply that
// libsodium's AVX X25519 is built from. Offers take_core_clock_readings() and the conversions.
#pragma once

#include <cstdint>
#include <string>

#include "formats/readings_format.hpp"

namespace kexbench::bench {

// Chosen by measurement (docs/studies/core-clock.md): about 10 us and 4 us at 3.3 GHz, resolving
// the clock to about 0.2 % per reading; with the reference exchange, under 1 % of a sweep's time.
constexpr std::uint64_t kClockChainAdds = 32768;
constexpr std::uint64_t kCanaryOps = 24576;
// The chain does this many adds per loop pass, the canary this many multiplies.
constexpr std::uint64_t kAddsPerPass = 32;
constexpr std::uint64_t kCanaryOpsPerPass = 24;

struct CanarySupport {
    bool available;
    std::string description;  // what the canary is, or why it is unavailable
};

// AVX in the CPU (cpuid) and its registers enabled by the OS (xgetbv).
CanarySupport detect_canary();

// One chain of `adds` dependent adds (a multiple of kAddsPerPass, at least one pass); returns
// the final sum, which is `adds`, so that the work cannot be dropped.
std::uint64_t run_add_chain(std::uint64_t adds);
// `ops` vpmuludq in 12 independent chains (a multiple of kCanaryOpsPerPass, at least one pass);
// returns a digest of the chains' final values. Needs AVX.
std::uint64_t run_canary(std::uint64_t ops);

// Counter ticks that work(units) takes, between two fenced counter readings.
std::uint64_t ticks_of(std::uint64_t (*work)(std::uint64_t), std::uint64_t units);

// The chain, then the canary when available, with the lengths above: a run's line of
// <N>.readings.txt, whose reference ticks and CPU time the sweep adds after the run.
kexbench::formats::RunReading take_core_clock_readings(bool canary_available);

// Core clock in Hz from a chain reading: adds x tsc_hz / ticks (one add per core cycle).
double core_hz(std::uint64_t adds, double tsc_hz, std::uint64_t chain_ticks);
// A window of `ticks` counter ticks in core cycles: ticks x adds / chain_ticks.
double core_cycles(double ticks, std::uint64_t adds, std::uint64_t chain_ticks);

}  // namespace kexbench::bench
