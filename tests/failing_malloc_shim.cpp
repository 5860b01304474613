// Preloaded into the benchmark by tests: after KEXBENCH_TEST_MALLOC_LIMIT successful calls of
// malloc, calloc and realloc, the next call fails, as it does when the heap is exhausted; with
// KEXBENCH_TEST_MALLOC_FAIL_ONCE=1 only that one call fails, otherwise every later call does too.
// With KEXBENCH_TEST_STOP_AT_FIRST_RUN=1 the process stops when it opens the random device, which
// the first measured run does, and says how many allocations it made before (exit status 86).
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* pointer, std::size_t size);

namespace {

constexpr int REACHED_FIRST_RUN_STATUS = 86;

struct Settings {
    bool read = false;
    long limit = -1;  // -1: no failure
    bool fail_once = false;
    bool stop_at_first_run = false;
};
Settings config;
long calls = 0;

bool flag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Counts the call and says whether it is to fail.
bool this_call_fails() {
    if (!config.read) {
        config.read = true;
        if (const char* limit = std::getenv("KEXBENCH_TEST_MALLOC_LIMIT")) {
            config.limit = std::atol(limit);
        }
        config.fail_once = flag("KEXBENCH_TEST_MALLOC_FAIL_ONCE");
        config.stop_at_first_run = flag("KEXBENCH_TEST_STOP_AT_FIRST_RUN");
    }
    const long index = calls++;
    const bool fails =
        config.limit >= 0 && (config.fail_once ? index == config.limit : index >= config.limit);
    if (fails) errno = ENOMEM;
    return fails;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
    return this_call_fails() ? nullptr : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    return this_call_fails() ? nullptr : __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, std::size_t size) {
    return this_call_fails() ? nullptr : __libc_realloc(pointer, size);
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (config.stop_at_first_run && std::strcmp(path, "/dev/urandom") == 0) {
        char message[96];
        const int length =
            std::snprintf(message, sizeof message,
                          "failing_malloc_shim: first run after %ld allocations\n", calls);
        if (write(STDERR_FILENO, message, static_cast<std::size_t>(length)) < 0) {
            _exit(REACHED_FIRST_RUN_STATUS + 1);
        }
        _exit(REACHED_FIRST_RUN_STATUS);
    }
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}
