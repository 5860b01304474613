// Preloaded into the benchmark by a test: after KEXBENCH_TEST_MALLOC_LIMIT successful calls,
// malloc returns null, as it does when the heap is exhausted.
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {
long calls_left = -1;
}

extern "C" void* malloc(std::size_t size) {
    if (calls_left < 0) {
        const char* limit = std::getenv("KEXBENCH_TEST_MALLOC_LIMIT");
        calls_left = limit != nullptr ? std::atol(limit) : 1L << 62;
    }
    if (calls_left == 0) return nullptr;
    --calls_left;
    return __libc_malloc(size);
}
