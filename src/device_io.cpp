#include "device_io.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace kexbench::bench {

int device_open_read_only(const char* path) { return open(path, O_RDONLY); }

long device_read(int fd, void* buffer, std::size_t length) { return read(fd, buffer, length); }

void device_sleep_one_second() { sleep(1); }

}  // namespace kexbench::bench
