// Linked into the portable builds (kexbench-portable): libsodium asks whether the CPU has AVX
// through these exported functions, and the program's own definitions answer before the
// library's, so sodium_init picks its portable X25519 code (ref10), as on a CPU without AVX.
extern "C" int sodium_runtime_has_avx() { return 0; }
extern "C" int sodium_runtime_has_avx2() { return 0; }
