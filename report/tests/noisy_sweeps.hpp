// Deterministic synthetic sweeps as noisy as real ones: a constant undisturbed cost per count,
// host phases that slow whole stretches of runs, and heavy-tailed single-run disturbances.
// Offers noisy_sweep(), constant_sweep() and sweep_set_of().
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "input/sweep_set.hpp"

namespace kexbench::report::testing {

// Undisturbed cost of N parties: a = 80k, b = 80k cycles, times `factor`.
inline double model_cost(unsigned parties, double factor = 1) {
    return factor * (80'000.0 * parties + 80'000.0 * parties * (parties - 1));
}

// `noise` scales the phases' slowdown and the tails: 0 gives the bare cost plus 0.3 % jitter.
inline Sweep noisy_sweep(std::uint64_t seed, double noise, double factor = 1) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> jitter(0, 0.003);
    std::exponential_distribution<double> tail(1.0);
    std::uniform_real_distribution<double> unit(0, 1);
    Sweep sweep{"synthetic-" + std::to_string(seed), {}};
    for (unsigned n = 3; n <= 20; ++n) {
        PartyResult result{n, {}};
        double phase = 0;
        for (int i = 0; i < 1000; ++i) {
            if (i % 100 == 0) phase = unit(random) < 0.3 ? noise * 0.2 * unit(random) : 0;
            double slowdown = phase + std::fabs(jitter(random));
            if (unit(random) < 0.1) slowdown += noise * 0.3 * tail(random);
            result.cycles.push_back(
                static_cast<std::uint64_t>(model_cost(n, factor) * (1 + slowdown)));
        }
        sweep.results.push_back(std::move(result));
    }
    return sweep;
}

// Every run of count N costs exactly cost(N): the estimate is known exactly.
template <typename Cost>
Sweep constant_sweep(const std::vector<unsigned>& counts, Cost cost, std::size_t runs = 200) {
    Sweep sweep{"constant", {}};
    for (const unsigned n : counts)
        sweep.results.push_back({n, std::vector<std::uint64_t>(
                                        runs, static_cast<std::uint64_t>(std::llround(cost(n))))});
    return sweep;
}

inline SweepSet sweep_set_of(std::vector<Sweep> sweeps) {
    return SweepSet{"set", std::move(sweeps)};
}

}  // namespace kexbench::report::testing
