// The processor's time-stamp counter, read as cheaply as the instruction allows.
// Offers cycle_count(); differences between two readings are taken modulo 2^64.
#pragma once

#include <x86intrin.h>

#include <cstdint>

namespace kexbench::bench {

// Plain RDTSC without fences: the readings bracket whole runs of tens of thousands of
// cycles or more, and a serialising instruction would add more than it removes.
inline std::uint64_t cycle_count() { return __rdtsc(); }

}  // namespace kexbench::bench
