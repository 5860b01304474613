// LD_PRELOAD library that adds a fixed amount of work to every libsodium X25519 call: after each
// call of crypto_scalarmult_curve25519 or crypto_scalarmult_curve25519_base it runs a loop of
// KEXBENCH_EXTRA_LOOPS iterations of two instructions. The added instructions are the same in
// every call, so a count of B against A has an exact expected change.
#include <dlfcn.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using scalarmult_function = int (*)(unsigned char*, const unsigned char*, const unsigned char*);
using scalarmult_base_function = int (*)(unsigned char*, const unsigned char*);

std::uint64_t extra_loops = 0;
scalarmult_function real_scalarmult = nullptr;
scalarmult_base_function real_scalarmult_base = nullptr;

[[noreturn]] void refuse(const char* reason, const char* detail = "") {
    std::fprintf(stderr, "kexbench-extra-work: %s%s\n", reason, detail);
    std::fflush(stderr);
    _exit(2);
}

void* next_definition(const char* name) {
    void* const function = dlsym(RTLD_NEXT, name);
    if (function == nullptr)
        refuse(
            "X25519 functions of libsodium not found in this process: preload this library "
            "into a program linked against libsodium; missing: ",
            name);
    return function;
}

__attribute__((constructor)) void load_extra_work() {
    const char* const text = std::getenv("KEXBENCH_EXTRA_LOOPS");
    if (text == nullptr)
        refuse(
            "KEXBENCH_EXTRA_LOOPS is not set: give the loop iterations (two instructions "
            "each) to add after every X25519 call, 0 to 1000000");
    std::uint64_t loops = 0;
    const char* const end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, loops);
    if (*text == '\0' || error != std::errc() || stop != end || loops > 1000000)
        refuse(
            "KEXBENCH_EXTRA_LOOPS must be a whole number of loop iterations from 0 to "
            "1000000, not ",
            text);
    extra_loops = loops;
}

// Looked up at the first call, not at load: Valgrind's launcher, which has no libsodium, loads
// the library too when LD_PRELOAD is set for the program it starts.
void find_definitions() {
    if (real_scalarmult != nullptr) return;
    real_scalarmult =
        reinterpret_cast<scalarmult_function>(next_definition("crypto_scalarmult_curve25519"));
    real_scalarmult_base = reinterpret_cast<scalarmult_base_function>(
        next_definition("crypto_scalarmult_curve25519_base"));
}

// Exactly two instructions per iteration (dec, jnz), whatever the compiler.
void extra_work() {
    std::uint64_t left = extra_loops;
    if (left == 0) return;
    asm volatile("1:\n\tdec %0\n\tjnz 1b" : "+r"(left) : : "cc");
}

}  // namespace

extern "C" int crypto_scalarmult_curve25519(unsigned char* q, const unsigned char* n,
                                            const unsigned char* p) {
    find_definitions();
    const int result = real_scalarmult(q, n, p);
    extra_work();
    return result;
}

extern "C" int crypto_scalarmult_curve25519_base(unsigned char* q, const unsigned char* n) {
    find_definitions();
    const int result = real_scalarmult_base(q, n);
    extra_work();
    return result;
}
