#include "core_clock_probe.hpp"

#include <cpuid.h>
#include <x86intrin.h>

#include "cycle_counter.hpp"

namespace kexbench::bench {

namespace {

// Multiplier and start of every canary chain; odd low halves keep the products from reaching 0.
alignas(16) const std::uint64_t kCanarySeed[2] = {0x9e3779b97f4a7c15ull, 0x632be59bd9b4e019ull};

bool cpu_has_avx_enabled(std::string& reason) {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        reason = "cpuid leaf 1 not supported";
        return false;
    }
    if ((ecx & bit_AVX) == 0) {
        reason = "the CPU has no AVX";
        return false;
    }
    if ((ecx & bit_OSXSAVE) == 0) {
        reason = "the OS does not enable XSAVE";
        return false;
    }
    // XCR0 bits 1 and 2: the OS saves SSE and AVX state, so the ymm/xmm upper halves survive.
    unsigned int xcr0_low = 0, xcr0_high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & 0x6u) != 0x6u) {
        reason = "the OS does not enable the AVX registers";
        return false;
    }
    return true;
}

}  // namespace

CanarySupport detect_canary() {
    std::string reason;
    if (!cpu_has_avx_enabled(reason)) return {false, "unavailable (" + reason + ")"};
    return {true, "vpmuludq xmm (AVX) throughput, 12 independent chains"};
}

std::uint64_t run_add_chain(std::uint64_t adds) {
    std::uint64_t passes = adds / kAddsPerPass;
    std::uint64_t sum = 0;
    if (passes == 0) return sum;
    // Each add waits for the one before: one add per core cycle on every x86-64 core, whatever
    // runs beside it. The loop counter is a separate chain that hides under it.
    __asm__ volatile(
        "1:\n\t"
        ".rept 32\n\t"
        "add $1, %[sum]\n\t"
        ".endr\n\t"
        "dec %[passes]\n\t"
        "jnz 1b"
        : [sum] "+r"(sum), [passes] "+r"(passes)
        :
        : "cc");
    return sum;
}

std::uint64_t run_canary(std::uint64_t ops) {
    std::uint64_t passes = ops / kCanaryOpsPerPass;
    if (passes == 0) return 0;
    alignas(16) std::uint64_t chains[12][2];
    // Twelve independent chains, two multiplies each per pass: more in flight than the units
    // can start (latency 3 to 5, up to 2 per cycle), so the time is the units' throughput, and
    // it grows when another thread on the same core uses them.
    __asm__ volatile(
        "vmovdqa %[seed], %%xmm15\n\t"
        "vmovdqa %%xmm15, %%xmm0\n\tvmovdqa %%xmm15, %%xmm1\n\tvmovdqa %%xmm15, %%xmm2\n\t"
        "vmovdqa %%xmm15, %%xmm3\n\tvmovdqa %%xmm15, %%xmm4\n\tvmovdqa %%xmm15, %%xmm5\n\t"
        "vmovdqa %%xmm15, %%xmm6\n\tvmovdqa %%xmm15, %%xmm7\n\tvmovdqa %%xmm15, %%xmm8\n\t"
        "vmovdqa %%xmm15, %%xmm9\n\tvmovdqa %%xmm15, %%xmm10\n\tvmovdqa %%xmm15, %%xmm11\n\t"
        "1:\n\t"
        ".rept 2\n\t"
        "vpmuludq %%xmm15, %%xmm0, %%xmm0\n\tvpmuludq %%xmm15, %%xmm1, %%xmm1\n\t"
        "vpmuludq %%xmm15, %%xmm2, %%xmm2\n\tvpmuludq %%xmm15, %%xmm3, %%xmm3\n\t"
        "vpmuludq %%xmm15, %%xmm4, %%xmm4\n\tvpmuludq %%xmm15, %%xmm5, %%xmm5\n\t"
        "vpmuludq %%xmm15, %%xmm6, %%xmm6\n\tvpmuludq %%xmm15, %%xmm7, %%xmm7\n\t"
        "vpmuludq %%xmm15, %%xmm8, %%xmm8\n\tvpmuludq %%xmm15, %%xmm9, %%xmm9\n\t"
        "vpmuludq %%xmm15, %%xmm10, %%xmm10\n\tvpmuludq %%xmm15, %%xmm11, %%xmm11\n\t"
        ".endr\n\t"
        "dec %[passes]\n\t"
        "jnz 1b\n\t"
        "vmovdqa %%xmm0, 0(%[out])\n\tvmovdqa %%xmm1, 16(%[out])\n\t"
        "vmovdqa %%xmm2, 32(%[out])\n\tvmovdqa %%xmm3, 48(%[out])\n\t"
        "vmovdqa %%xmm4, 64(%[out])\n\tvmovdqa %%xmm5, 80(%[out])\n\t"
        "vmovdqa %%xmm6, 96(%[out])\n\tvmovdqa %%xmm7, 112(%[out])\n\t"
        "vmovdqa %%xmm8, 128(%[out])\n\tvmovdqa %%xmm9, 144(%[out])\n\t"
        "vmovdqa %%xmm10, 160(%[out])\n\tvmovdqa %%xmm11, 176(%[out])"
        : [passes] "+r"(passes)
        : [seed] "m"(kCanarySeed), [out] "r"(chains)
        : "cc", "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
          "xmm9", "xmm10", "xmm11", "xmm15");
    std::uint64_t digest = 0;
    for (const auto& chain : chains) digest += chain[0] + chain[1];
    return digest;
}

std::uint64_t ticks_of(std::uint64_t (*work)(std::uint64_t), std::uint64_t units) {
    // Fenced, unlike the run's own readings: the work is short, and without the fences the
    // counter could be read while the first or last few hundred adds are still in flight.
    _mm_lfence();
    const std::uint64_t start = cycle_count();
    _mm_lfence();
    const std::uint64_t result = work(units);
    _mm_lfence();
    const std::uint64_t end = cycle_count();
    _mm_lfence();
    // The result is kept: a chain whose sum went unused could be left out.
    __asm__ volatile("" : : "r"(result));
    return end - start;
}

kexbench::formats::RunReading take_core_clock_readings(bool canary_available) {
    kexbench::formats::RunReading readings;
    readings.chain_ticks = ticks_of(run_add_chain, kClockChainAdds);
    if (canary_available) readings.canary_ticks = ticks_of(run_canary, kCanaryOps);
    return readings;
}

double core_hz(std::uint64_t adds, double tsc_hz, std::uint64_t chain_ticks) {
    if (chain_ticks == 0) return 0.0;
    return static_cast<double>(adds) * tsc_hz / static_cast<double>(chain_ticks);
}

double core_cycles(double ticks, std::uint64_t adds, std::uint64_t chain_ticks) {
    if (chain_ticks == 0) return 0.0;
    return ticks * static_cast<double>(adds) / static_cast<double>(chain_ticks);
}

}  // namespace kexbench::bench
