#include "result_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "result_parser.hpp"

namespace kexbench::report {
namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }

  private:
    int fd_;
};

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what, int error) {
    throw InputError(path.string() + ": " + what + ": " + std::strerror(error));
}

}  // namespace

std::string read_regular_file(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) fail(path, "cannot open", errno);

    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail(path, "cannot read", errno);
    if (S_ISDIR(info.st_mode)) fail(path, "cannot read", EISDIR);
    if (!S_ISREG(info.st_mode))
        throw InputError(path.string() + ": cannot read: not a regular file");

    std::string content;
    // One spare byte so that a file of the size fstat saw is read in one go and EOF is seen next.
    content.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) content.resize(content.size() * 2);
        const ssize_t got = ::read(fd.get(), content.data() + used, content.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(path, "cannot read", errno);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    content.resize(used);
    return content;
}

std::vector<std::uint64_t> read_result_file(const std::filesystem::path& path) {
    const std::string content = read_regular_file(path);
    try {
        return parse_result_values(content);
    } catch (const ResultParseError& error) {
        throw InputError(path.string() + ": " + error.what());
    }
}

}  // namespace kexbench::report
