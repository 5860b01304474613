// What identifies the crypto code a process runs beyond the version it claims: the file it was
// loaded from (found through /proc/self/maps) and that file's SHA-256. Offers CryptoIdentity.
#pragma once

#include <string>

namespace kexbench::bench {

struct CryptoIdentity {
    // The file's path, with " (linked into the program)" when it is the executable itself; or
    // "unknown (why)".
    std::string library;
    std::string sha256;  // 64 lower-case hex digits, or "unavailable (why)"
};

// The file mapped at `code` in this process, and its digest.
CryptoIdentity identify_code(const void* code);

// The SHA-256 of the file at `path` as 64 hex digits; empty with `problem` set on failure.
std::string file_sha256(const std::string& path, std::string& problem);

}  // namespace kexbench::bench
