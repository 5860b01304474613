// What the tests hold a CryptoIdentity to: sha256sum's own digest of a file, and the library's
// path without the mark of code linked into the program. Offers sha256sum() and library_path().
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline constexpr std::string_view kLinkedInMark = " (linked into the program)";

// sha256sum's digest of `path`, from its own implementation; empty when it cannot run.
inline std::string sha256sum(const std::string& path) {
    std::FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
    if (pipe == nullptr) return "";
    char digest[65] = {};
    const std::size_t got = std::fread(digest, 1, 64, pipe);
    pclose(pipe);
    return std::string(digest, got);
}

// The file named by CryptoIdentity::library or the context's crypto_library.
inline std::string library_path(std::string library) {
    if (library.ends_with(kLinkedInMark)) library.resize(library.size() - kLinkedInMark.size());
    return library;
}
