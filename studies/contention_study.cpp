// Which reading between runs moves with the slow stretches of X25519 that the vpmuludq canary does
// not see: per repetition the core-clock chain, the vpmuludq canary, a wide add canary (8
// independent add chains, as many adds per cycle as the core can issue) and 10 key exchanges.
// Usage: kexbench-contention-study [REPETITIONS] (default 160000, about a minute); pin it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "core_clock_probe.hpp"
#include "crypto.hpp"
#include "cycle_counter.hpp"
#include "monotonic_clock.hpp"
#include "sample_quantile.hpp"

using namespace kexbench::bench;

namespace {

constexpr std::uint64_t WIDE_ADDS = 65536;
constexpr int EXCHANGES = 10;
constexpr double BIN_SECONDS = 0.5;

std::uint64_t run_wide_adds(std::uint64_t adds) {
    std::uint64_t passes = adds / 64, a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
    __asm__ volatile(
        "1:\n\t"
        ".rept 8\n\t"
        "add $1, %[a]\n\tadd $1, %[b]\n\tadd $1, %[c]\n\tadd $1, %[d]\n\t"
        "add $1, %[e]\n\tadd $1, %[f]\n\tadd $1, %[g]\n\tadd $1, %[h]\n\t"
        ".endr\n\t"
        "dec %[p]\n\t"
        "jnz 1b"
        : [a] "+r"(a), [b] "+r"(b), [c] "+r"(c), [d] "+r"(d), [e] "+r"(e), [f] "+r"(f), [g] "+r"(g),
          [h] "+r"(h), [p] "+r"(passes)
        :
        : "cc");
    return a + b + c + d + e + f + g + h;
}

double correlation(const std::vector<double>& x, const std::vector<double>& y) {
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) mx += x[i] / x.size(), my += y[i] / y.size();
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

double measure_tsc_hz() {
    const double start_s = monotonic_seconds();
    const std::uint64_t c0 = cycle_count();
    while (monotonic_seconds() - start_s < 0.5) run_add_chain(kAddsPerPass * 64);
    return static_cast<double>(cycle_count() - c0) / (monotonic_seconds() - start_s);
}

struct repetition {
    std::uint64_t at, chain, multiplies, wide, exchanges;
};

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 160000;
    if (count < 1000 || !detect_canary().available) {
        std::fprintf(stderr, "usage: kexbench-contention-study [REPETITIONS >= 1000]; needs AVX\n");
        return 2;
    }
    const double tsc_hz = measure_tsc_hz();
    std::uint8_t secret[32] = {1}, peer[32], out[32];
    crypto_x25519_public_key(peer, secret);
    std::vector<repetition> reps(static_cast<std::size_t>(count));
    for (repetition& r : reps) {
        r.at = cycle_count();
        r.chain = ticks_of(run_add_chain, kClockChainAdds);
        r.multiplies = ticks_of(run_canary, kCanaryOps);
        r.wide = ticks_of(run_wide_adds, WIDE_ADDS);
        const std::uint64_t start = cycle_count();
        for (int i = 0; i < EXCHANGES; ++i) {
            crypto_key_exchange(out, secret, peer);
            std::memcpy(secret, out, 32);
        }
        r.exchanges = cycle_count() - start;
    }

    // As kexbench-report: each repetition's clock is the fastest chain within 1 s, quiet when the
    // vpmuludq canary in core cycles lies within 20 % of its 10th percentile.
    std::vector<std::uint64_t> clock(reps.size());
    std::deque<std::size_t> lowest;
    for (std::size_t i = 0, next = 0; i < reps.size(); ++i) {
        for (; next < reps.size() && reps[next].at <= reps[i].at + tsc_hz; ++next) {
            while (!lowest.empty() && reps[lowest.back()].chain >= reps[next].chain)
                lowest.pop_back();
            lowest.push_back(next);
        }
        while (static_cast<double>(reps[lowest.front()].at) < reps[i].at - tsc_hz)
            lowest.pop_front();
        clock[i] = reps[lowest.front()].chain;
    }
    const auto cycles = [&](std::uint64_t ticks, std::size_t i) {
        return static_cast<double>(ticks) * kClockChainAdds / static_cast<double>(clock[i]);
    };
    std::vector<double> multiplies;
    for (std::size_t i = 0; i < reps.size(); ++i)
        multiplies.push_back(cycles(reps[i].multiplies, i));
    const double quiet_limit = sample_quantile(multiplies, 0.10) * 1.2;

    // Per bin of 0.5 s, over its quiet repetitions: the 10th percentile of one exchange and of
    // each canary in core cycles, and the median ratio of a repetition's own chain to the clock.
    std::vector<double> exchange, wide, canary, own_chain;
    std::size_t first = 0;
    while (first < reps.size()) {
        std::size_t end = first;
        while (end < reps.size() && reps[end].at - reps[first].at < BIN_SECONDS * tsc_hz) ++end;
        std::vector<double> e, w, m, c;
        for (std::size_t i = first; i < end; ++i) {
            if (multiplies[i] > quiet_limit) continue;
            e.push_back(cycles(reps[i].exchanges, i) / EXCHANGES);
            w.push_back(cycles(reps[i].wide, i));
            m.push_back(multiplies[i]);
            c.push_back(static_cast<double>(reps[i].chain) / static_cast<double>(clock[i]));
        }
        if (e.size() >= 50) {
            exchange.push_back(sample_quantile(e, 0.10));
            wide.push_back(sample_quantile(w, 0.10));
            canary.push_back(sample_quantile(m, 0.10));
            own_chain.push_back(sample_quantile(c, 0.50));
        }
        first = end;
    }
    if (exchange.size() < 4) {
        std::fprintf(stderr, "kexbench-contention-study: too few bins; give more repetitions\n");
        return 2;
    }
    const double slow = sample_quantile(exchange, 0.80), fast = sample_quantile(exchange, 0.20);
    std::printf(
        "%zu bins of %.1f s; one key exchange (p10 of a bin, core cycles): p5 %.0f, "
        "p50 %.0f, p95 %.0f\n",
        exchange.size(), BIN_SECONDS, sample_quantile(exchange, 0.05),
        sample_quantile(exchange, 0.5), sample_quantile(exchange, 0.95));
    const struct {
        const char* name;
        const std::vector<double>& values;
    } readings[] = {{"wide add canary (65536 adds, 8 chains)", wide},
                    {"vpmuludq canary (24576)", canary},
                    {"own chain / clock chain", own_chain}};
    for (const auto& r : readings) {
        std::vector<double> in_slow, in_fast;
        for (std::size_t i = 0; i < exchange.size(); ++i) {
            if (exchange[i] >= slow) in_slow.push_back(r.values[i]);
            if (exchange[i] <= fast) in_fast.push_back(r.values[i]);
        }
        std::printf(
            "%s: correlation with the exchange %+.2f; median in the slowest fifth of "
            "bins %.4g, in the fastest fifth %.4g\n",
            r.name, correlation(exchange, r.values), sample_quantile(in_slow, 0.5),
            sample_quantile(in_fast, 0.5));
    }
    return 0;
}
