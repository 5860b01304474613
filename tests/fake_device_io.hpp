// A scripted stand-in for the random device's open, read and one-second sleep, linked into tests
// in place of the real calls; it records every call and serves bytes 1, 2, 3, ... in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct FakeDeviceState {
    int open_failures_left = 0;  // opens that fail before one succeeds
    int open_attempts = 0;
    std::vector<std::string> opened_paths;
    std::deque<long> scripted_reads;  // next read results; > 0 caps the byte count
    std::size_t max_read = SIZE_MAX;  // cap for unscripted reads
    std::vector<std::size_t> read_requests;
    int sleeps = 0;
    std::uint8_t next_byte = 1;
    std::uint64_t bytes_served = 0;
};

extern FakeDeviceState fake_device;

// Fresh script and a closed random device.
void reset_fake_device();
