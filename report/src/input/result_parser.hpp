// Parses the text of one result file: decimal cycle counts, each followed by ",".
// Offers parse_result_values(), which throws ResultParseError (byte offset and what was expected).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kexbench::report {

class ResultParseError : public std::runtime_error {
  public:
    ResultParseError(std::size_t offset, const std::string& expectation);
    std::size_t offset() const noexcept { return offset_; }
    const std::string& expectation() const noexcept { return expectation_; }

  private:
    std::size_t offset_;
    std::string expectation_;
};

// Accepts exactly what the benchmark writes ("123,4567,"), plus trailing whitespace at the end.
// Values have no sign, no leading zeros and fit in 64 bits; at least one value is required.
std::vector<std::uint64_t> parse_result_values(std::string_view text);

}  // namespace kexbench::report
