// What identifies the crypto code: a file's SHA-256 against known answers and against sha256sum,
// and the file found for an address, for code linked into the program and for the crypto library.
#include "crypto_identity.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "crypto.hpp"
#include "crypto_file.hpp"
#include "temp_dir.hpp"

using namespace kexbench::bench;

namespace {

TEST(FileSha256, GivesTheKnownDigestsAndSaysWhyNot) {
    TempDir dir;
    const struct {
        std::string content;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Longer than the 64 KiB read buffer: the digest covers every read.
        {std::string(200000, 'a'), nullptr},
    };
    for (const auto& c : cases) {
        const std::string path = (dir.path / "file").string();
        std::ofstream(path, std::ios::binary) << c.content;
        std::string problem;
        const std::string digest = file_sha256(path, problem);
        EXPECT_EQ(digest, c.digest != nullptr ? std::string(c.digest) : sha256sum(path));
        EXPECT_EQ(problem, "");
    }
    std::string problem;
    const std::string missing = (dir.path / "missing").string();
    EXPECT_EQ(file_sha256(missing, problem), "");
    EXPECT_EQ(problem, "cannot open " + missing + ": No such file or directory");
}

TEST(IdentifyCode, CodeInTheProgramItselfNamesTheExecutable) {
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(length, 0);
    const std::string path(exe, static_cast<std::size_t>(length));
    const CryptoIdentity identity = identify_code(reinterpret_cast<const void*>(&sha256sum));
    EXPECT_EQ(identity.library, path + std::string(kLinkedInMark));
    EXPECT_EQ(identity.sha256, sha256sum(path));
}

TEST(IdentifyCode, TheCryptoCodeIsFoundInTheFileItCameFrom) {
    const CryptoIdentity identity = identify_code(crypto_x25519_code());
    const std::string path = library_path(identity.library);
#ifdef KEXBENCH_CRYPTO_SODIUM
    EXPECT_NE(path.find("libsodium"), std::string::npos) << path;
#elif defined(KEXBENCH_CRYPTO_OPENSSL)
    EXPECT_NE(path.find("libcrypto"), std::string::npos) << path;
#endif
    ASSERT_EQ(path.front(), '/') << identity.library;
    EXPECT_EQ(identity.sha256, sha256sum(path));
    EXPECT_EQ(identity.sha256.size(), 64u);
}

TEST(IdentifyCode, AnAddressOutsideEveryFileSaysSo) {
    const int on_the_stack = 0;
    const CryptoIdentity identity = identify_code(&on_the_stack);
    EXPECT_EQ(identity.library, "unknown (no file mapped at the code)");
    EXPECT_EQ(identity.sha256, "unavailable (no file)");
}

}  // namespace
