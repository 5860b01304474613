#include "input/result_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "input/result_parser.hpp"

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

[[noreturn]] void fail_too_large(const std::filesystem::path& path, std::uint64_t size) {
    throw InputError(path.string() + ": cannot load: " + std::to_string(size) +
                     " bytes, more than the " + std::to_string(kMaxLoadedFileBytes) +
                     " bytes a result file may have");
}

[[noreturn]] void fail_out_of_memory(const std::filesystem::path& path) {
    throw InputError(path.string() + ": cannot load: out of memory");
}

std::string read_open_file(const std::filesystem::path& path, int fd, std::uint64_t size) {
    std::string content;
    // One spare byte so that a file of the size fstat saw is read in one go and EOF is seen next.
    content.resize(static_cast<std::size_t>(size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            // The file grew since fstat and may keep growing, so the bound applies here too.
            if (used > kMaxLoadedFileBytes) fail_too_large(path, used);
            content.resize(content.size() * 2);
        }
        const ssize_t got = ::read(fd, content.data() + used, content.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(path, "cannot read", errno);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    if (used > kMaxLoadedFileBytes) fail_too_large(path, used);
    content.resize(used);
    return content;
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

    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > kMaxLoadedFileBytes) fail_too_large(path, size);
    try {
        return read_open_file(path, fd.get(), size);
    } catch (const std::bad_alloc&) {
        fail_out_of_memory(path);
    }
}

std::optional<std::string> read_regular_file_if_present(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        fail(path, "cannot open", errno);
    }
    return read_regular_file(path);
}

std::vector<std::uint64_t> read_result_file(const std::filesystem::path& path) {
    const std::string content = read_regular_file(path);
    try {
        return parse_result_values(content);
    } catch (const ResultParseError& error) {
        throw InputError(path.string() + ": " + error.what());
    } catch (const std::bad_alloc&) {
        fail_out_of_memory(path);
    }
}

}  // namespace kexbench::report
