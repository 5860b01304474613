// A fault in a line-oriented file, with the line it is on: "line 3: ..." (line 0: the whole file).
// Offers LineError, the base of the readings and instruction-count parsers' errors.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kexbench::formats {

class LineError : public std::runtime_error {
  public:
    LineError(std::size_t line, const std::string& problem)
        : std::runtime_error(line == 0 ? problem : "line " + std::to_string(line) + ": " + problem),
          line_(line) {}
    std::size_t line() const noexcept { return line_; }

  private:
    std::size_t line_;
};

}  // namespace kexbench::formats
