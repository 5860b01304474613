// Random bytes from /dev/urandom: random_fill fills a buffer, random_u64 gives 8 bytes big-endian.
// Neither ever fails: an open or read that does not succeed is retried after one second.
#pragma once

#include <cstdint>

namespace kexbench::bench {

// Process-wide descriptor of the random device: -1 until the first request opens it, then kept
// open for the life of the process.
extern int random_fd;

void random_fill(std::uint8_t* buffer, std::uint64_t length);
std::uint64_t random_u64();

}  // namespace kexbench::bench
