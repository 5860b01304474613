// Preloaded into kexbench: libsodium is told that the CPU has no AVX, so it runs its portable
// X25519 code, as on an older CPU.
extern "C" int sodium_runtime_has_avx() { return 0; }
extern "C" int sodium_runtime_has_avx2() { return 0; }
