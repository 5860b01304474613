#include "output/text_file_writer.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace kexbench::report {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
    throw OutputError(path.string() + ": cannot write: " + std::strerror(error));
}

}  // namespace

void write_text_file(const std::filesystem::path& path, std::string_view content) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) fail(path, errno);
    if (std::fwrite(content.data(), 1, content.size(), file.get()) != content.size())
        fail(path, errno);
    // fclose reports errors that buffering hid until now (a full disk, for one).
    if (std::fclose(file.release()) != 0) fail(path, errno);
}

}  // namespace kexbench::report
