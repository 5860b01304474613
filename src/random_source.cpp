#include "random_source.hpp"

#include <cstddef>

#include "device_io.hpp"

namespace kexbench::bench {

int random_fd = -1;

namespace {

constexpr const char* kRandomDevice = "/dev/urandom";
constexpr std::uint64_t kReadChunkLimit = 1048576;

void ensure_device_open() {
    while (random_fd == -1) {
        random_fd = device_open_read_only(kRandomDevice);
        if (random_fd == -1) device_sleep_one_second();
    }
}

// Short reads are normal; an empty or failed read is retried on the same descriptor, keeping
// what was already read.
void read_fully(std::uint8_t* position, std::uint64_t remaining) {
    while (remaining > 0) {
        const std::uint64_t request = remaining < kReadChunkLimit ? remaining : kReadChunkLimit;
        const auto got = static_cast<std::int32_t>(
            device_read(random_fd, position, static_cast<std::size_t>(request)));
        if (got <= 0) {
            device_sleep_one_second();
            continue;
        }
        position += got;
        remaining -= static_cast<std::uint64_t>(got);
    }
}

}  // namespace

void random_fill(std::uint8_t* buffer, std::uint64_t length) {
    ensure_device_open();
    read_fully(buffer, length);
}

std::uint64_t random_u64() {
    ensure_device_open();
    std::uint8_t bytes[8];
    read_fully(bytes, sizeof bytes);
    std::uint64_t value = 0;
    for (const std::uint8_t byte : bytes) value = (value << 8) | byte;
    return value;
}

}  // namespace kexbench::bench
