// Writes a whole text file, replacing what was there.
// Offers write_text_file(); it throws OutputError naming the file and the OS reason.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace kexbench::report {

class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void write_text_file(const std::filesystem::path& path, std::string_view content);

}  // namespace kexbench::report
