#include "crypto_identity.hpp"

#include <fcntl.h>
// OpenSSL's own SHA-256 functions, not its EVP interface: EVP fetches the algorithm from a
// library context that it allocates on first use, and when that allocation fails OpenSSL 3.0
// goes on with a lock it does not have and crashes; these allocate nothing. OpenSSL 3.0 marks
// them deprecated in favour of EVP.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace kexbench::bench {

namespace {

// The path of the mapping that holds `address`, or empty.
std::string mapped_file(std::uintptr_t address) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // "start-end perms offset dev inode   path"; the path may hold spaces.
        char* rest = nullptr;
        const std::uintptr_t start = std::strtoull(line.c_str(), &rest, 16);
        if (rest == nullptr || *rest != '-') continue;
        const std::uintptr_t end = std::strtoull(rest + 1, nullptr, 16);
        if (address < start || address >= end) continue;
        const std::size_t slash = line.find('/');
        return slash == std::string::npos ? std::string() : line.substr(slash);
    }
    return "";
}

std::string executable_path() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

std::string file_sha256(const std::string& path, std::string& problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot open " + path + ": " + std::strerror(errno);
        return "";
    }
    SHA256_CTX context;
    SHA256_Init(&context);
    static unsigned char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            problem = "cannot read " + path + ": " + std::strerror(errno);
            close(fd);
            return "";
        }
        SHA256_Update(&context, buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256_Final(digest, &context);
    std::string hex;
    for (const unsigned char byte : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

CryptoIdentity identify_code(const void* code) {
    const std::string path = mapped_file(reinterpret_cast<std::uintptr_t>(code));
    if (path.empty()) return {"unknown (no file mapped at the code)", "unavailable (no file)"};
    std::string problem;
    const std::string digest = file_sha256(path, problem);
    const bool linked_in = path == executable_path();
    return {path + (linked_in ? " (linked into the program)" : ""),
            digest.empty() ? "unavailable (" + problem + ")" : digest};
}

}  // namespace kexbench::bench
