// The sweep's start and end seconds against real file times: the start read before a file is
// written is never later than its modification time, the end read after it never earlier, for
// both kinds of timestamp the kernel gives (a new file's, and a rewritten file's once its time
// has been read, which fine-grained "multigrain" timestamps make precise).
#include "wall_clock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "temp_dir.hpp"

using namespace kexbench::bench;

namespace {

timespec precise_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

void write_file(const std::string& path, int flags) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, "1,2,3,", 6), 6);
    ASSERT_EQ(close(fd), 0);
}

std::time_t modification_seconds(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) ADD_FAILURE() << "cannot stat " << path;
    return info.st_mtim.tv_sec;
}

// The coarse clock lags the precise one by up to a tick (a few milliseconds) just after each
// second begins, which is when a wrong clock shows: each case writes files without pause until
// some were written in the first milliseconds of a second, however long the scheduler keeps it
// from getting there (up to a bound far beyond any load). A new file is stamped from the coarse
// clock unless some file got a precise stamp just before (so this case writes no other file); a
// file whose time was read gets a precise stamp when it is next written.
TEST(WallClock, StartAndEndBracketTheTimeOfEveryFileWrittenBetweenThem) {
    constexpr long JUST_BEGUN_NS = 10000000;  // beyond a tick at any usual HZ
    constexpr long FILES_JUST_AFTER_A_SECOND_BEGAN = 20;
    for (const bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "a file rewritten after its time was read" : "new files");
        TempDir dir;
        const std::string rewritten = (dir.path / "rewritten.txt").string();
        if (rewrite) write_file(rewritten, O_CREAT | O_TRUNC);
        const std::time_t first_second = precise_now().tv_sec;
        const std::time_t give_up = first_second + 30;
        long files = 0, files_just_after = 0;
        for (timespec now = precise_now();
             files_just_after < FILES_JUST_AFTER_A_SECOND_BEGAN && now.tv_sec < give_up;
             now = precise_now()) {
            const std::string path =
                rewrite ? rewritten : (dir.path / (std::to_string(files) + ".txt")).string();
            const std::time_t start = sweep_start_seconds();
            write_file(path, rewrite ? O_TRUNC : O_CREAT | O_EXCL);
            const std::time_t end = sweep_end_seconds();
            const std::time_t file = modification_seconds(path);
            ASSERT_LE(start, file) << "file " << files;
            ASSERT_LE(file, end) << "file " << files;
            ++files;
            if (now.tv_sec > first_second && now.tv_nsec < JUST_BEGUN_NS) ++files_just_after;
        }
        EXPECT_EQ(files_just_after, FILES_JUST_AFTER_A_SECOND_BEGAN)
            << "no files were written just after a second began, in 30 s";
    }
}

}  // namespace
