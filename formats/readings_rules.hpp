// The rules that give <N>.readings.txt's figures their meaning, which kexbench-report applies to
// a sweep's runs and kexbench-x25519-clock to its repetitions. Offers the rules' constants.
#pragma once

namespace kexbench::formats {

// A chain reading can come out slow but never fast, and the clock drifts over seconds: a run's
// clock is the fastest chain within this window of it (docs/studies/core-clock.md).
inline constexpr double kClockWindowSeconds = 1.0;

// The quiet level of the vector canary is this percentile of its readings, which can only be
// slowed; a reading further than kContendedExcess above it ran contended
// (docs/studies/core-clock.md: +10 % to +30 % gave the same spreads).
inline constexpr unsigned kQuietLevelPercent = 10;
inline constexpr double kContendedExcess = 0.20;

// A count's reference level is this percentile of its references in core cycles
// (docs/studies/reference-level.md).
inline constexpr unsigned kReferenceLevelPercent = 10;

// In counter ticks, the undisturbed cost of repeated work is this low percentile of its readings
// (the host only ever adds to them).
inline constexpr unsigned kLowPercent = 1;

}  // namespace kexbench::formats
