#include "fake_device_io.hpp"

#include <algorithm>

#include "device_io.hpp"
#include "random_source.hpp"

FakeDeviceState fake_device;

namespace {
constexpr int FAKE_FD = 42;
}

void reset_fake_device() {
    fake_device = FakeDeviceState{};
    kexbench::bench::random_fd = -1;
}

namespace kexbench::bench {

int device_open_read_only(const char* path) {
    ++fake_device.open_attempts;
    fake_device.opened_paths.emplace_back(path);
    if (fake_device.open_failures_left > 0) {
        --fake_device.open_failures_left;
        return -1;
    }
    return FAKE_FD;
}

long device_read(int fd, void* buffer, std::size_t length) {
    fake_device.read_requests.push_back(length);
    if (fd != FAKE_FD) return -1;
    std::size_t count = std::min(length, fake_device.max_read);
    if (!fake_device.scripted_reads.empty()) {
        const long scripted = fake_device.scripted_reads.front();
        fake_device.scripted_reads.pop_front();
        if (scripted <= 0) return scripted;
        count = std::min(count, static_cast<std::size_t>(scripted));
    }
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = fake_device.next_byte++;
    fake_device.bytes_served += count;
    return static_cast<long>(count);
}

void device_sleep_one_second() { ++fake_device.sleeps; }

}  // namespace kexbench::bench
