// libFuzzer entry point for the result file parser: any input must be parsed into values that
// reproduce it, or refused with a ResultParseError; anything else aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "parse_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto finding = kexbench::report::check_parse(input)) {
        std::fprintf(stderr, "parser check failed: %s\n", finding->c_str());
        std::abort();
    }
    return 0;
}
