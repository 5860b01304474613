// The benchmark sweep: party counts 3 to 20, RUNS measured runs each, a cycle file and a summary
// block per count. Returns the process exit status (0 when the sweep is complete).
#pragma once

int run_sweep();
