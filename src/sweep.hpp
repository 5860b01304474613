// The benchmark sweep: party counts 3 to 20, RUNS measured runs each, a cycle file and a summary
// block per count. Returns the process exit status (0 when the sweep is complete).
#pragma once

#include "progress.hpp"

constexpr int FIRST_PARTY_COUNT = 3;
constexpr int LAST_PARTY_COUNT = 20;

int run_sweep(progress_meter& progress);
