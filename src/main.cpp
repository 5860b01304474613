// kexbench: what an N-party pairwise X25519 key setup costs, for N = 3 to 20.
#include "sweep.hpp"

int main() { return run_sweep(); }
