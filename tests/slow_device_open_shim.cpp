// Preloaded into the benchmark by a test: every open of /dev/urandom first spins for
// KEXBENCH_TEST_SLOW_OPEN_CYCLES counter cycles, so the stored window that pays for it stands out.
#include <dlfcn.h>
#include <fcntl.h>
#include <x86intrin.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

void spin_if_random_device(const char* path) {
    if (path == nullptr || std::strcmp(path, "/dev/urandom") != 0) return;
    const char* setting = std::getenv("KEXBENCH_TEST_SLOW_OPEN_CYCLES");
    const unsigned long long cycles = setting != nullptr ? std::strtoull(setting, nullptr, 10) : 0;
    const unsigned long long start = __rdtsc();
    while (__rdtsc() - start < cycles) {
    }
}

// The mode argument exists only when the flags create a file.
int open_for_real(const char* name, const char* path, int flags, va_list arguments) {
    const bool has_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    const mode_t mode = has_mode ? static_cast<mode_t>(va_arg(arguments, unsigned int)) : 0;
    const auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
    return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    spin_if_random_device(path);
    va_list arguments;
    va_start(arguments, flags);
    const int fd = open_for_real("open", path, flags, arguments);
    va_end(arguments);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    spin_if_random_device(path);
    va_list arguments;
    va_start(arguments, flags);
    const int fd = open_for_real("open64", path, flags, arguments);
    va_end(arguments);
    return fd;
}
