// The three operating-system calls the random source makes, behind plain functions.
// The program links the real ones (device_io.cpp); tests link a scripted stand-in.
#pragma once

#include <cstddef>

namespace kexbench::bench {

int device_open_read_only(const char* path);
long device_read(int fd, void* buffer, std::size_t length);
void device_sleep_one_second();

}  // namespace kexbench::bench
