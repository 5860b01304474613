// The real binary's context.txt names the crypto code it ran: the library file and its digest
// (as sha256sum computes it), and libsodium's choice of X25519 code, which a preloaded library
// that hides AVX changes. Runs kexbench until 3.txt is written, a few seconds each.
#include <cpuid.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "crypto_file.hpp"
#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace {

std::map<std::string, std::string> context_of(const std::filesystem::path& folder) {
    std::map<std::string, std::string> values;
    std::istringstream lines(read_file(folder / "context.txt"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t separator = line.find(": ");
        if (separator != std::string::npos)
            values[line.substr(0, separator)] = line.substr(separator + 2);
    }
    return values;
}

std::map<std::string, std::string> run_until_first_file(const TempDir& root, const char* name,
                                                        std::vector<std::string> environment,
                                                        const char* binary = KEXBENCH_BINARY) {
    const auto dir = root.path / name;
    std::filesystem::create_directory(dir);
    run_process_until_output({binary, {}, dir, std::move(environment), {}}, "Wrote to 3.txt", 60);
    return context_of(dir);
}

TEST(CryptoCode, TheContextNamesTheLibraryFileItsDigestAndTheCodeThatRan) {
    TempDir root;
    const auto context = run_until_first_file(root, "plain", {});
    ASSERT_TRUE(context.contains("crypto_library"));
    const std::string path = library_path(context.at("crypto_library"));
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    EXPECT_EQ(context.at("crypto_library_sha256"), sha256sum(path));
#ifdef KEXBENCH_CRYPTO_SODIUM
    EXPECT_NE(path.find("libsodium"), std::string::npos) << path;
    const auto portable = run_until_first_file(root, "no_avx", {"LD_PRELOAD=" NO_AVX_SHIM});
    EXPECT_EQ(portable.at("crypto_code"), "ref10 (portable, chosen at run time: no AVX reported)");
    EXPECT_EQ(portable.at("crypto_library_sha256"), context.at("crypto_library_sha256"));
    EXPECT_EQ(portable.at("crypto"), context.at("crypto"));
    // The built variant runs the same library's portable code, with nothing preloaded.
    const auto built = run_until_first_file(root, "built_portable", {}, KEXBENCH_PORTABLE_BINARY);
    EXPECT_EQ(built.at("crypto_code"), "ref10 (portable, chosen at run time: no AVX reported)");
    EXPECT_EQ(built.at("crypto_library_sha256"), context.at("crypto_library_sha256"));
    EXPECT_EQ(built.at("crypto"), context.at("crypto"));
    if (__builtin_cpu_supports("avx")) {
        EXPECT_EQ(context.at("crypto_code"), "sandy2x (AVX, chosen at run time)");
    }
#elif defined(KEXBENCH_CRYPTO_OPENSSL)
    EXPECT_NE(path.find("libcrypto"), std::string::npos) << path;
    // OpenSSL's documented mask of its CPU capabilities hides BMI2 and ADX, so it runs fe51.
    const auto masked = run_until_first_file(root, "no_mulx", {"OPENSSL_ia32cap=:~0x80100"});
    EXPECT_EQ(masked.at("crypto_code"),
              "fe51 (chosen at run time: OpenSSL's CPU capabilities report no BMI2 and ADX); "
              "public keys: portable base-point table");
    EXPECT_EQ(masked.at("crypto_library_sha256"), context.at("crypto_library_sha256"));
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool bmi2_and_adx = __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 &&
                              (ebx & (1u << 8)) != 0 && (ebx & (1u << 19)) != 0;
    if (bmi2_and_adx) {
        EXPECT_EQ(context.at("crypto_code"),
                  "fe64 (MULX/ADX assembly, chosen at run time: OpenSSL's CPU capabilities report "
                  "BMI2 and ADX); public keys: portable base-point table");
    }
#else
    EXPECT_EQ(context.at("crypto_code"), "portable C (Monocypher has no other)");
#endif
}

}  // namespace
