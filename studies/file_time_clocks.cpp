// Which wall clock brackets the modification times the kernel gives files: writes a file as
// kexbench writes a result file (temporary file, writes, fsync, rename) many times, and compares
// its mtime with time(), CLOCK_REALTIME_COARSE and CLOCK_REALTIME read just before and just after.
// Usage: file_time_clocks [FOLDER [ITERATIONS]]; prints counts and the largest gaps.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t read_clock(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return nanoseconds(now);
}

// How often one reading was ahead of another, and by how much (the median and the largest gap).
struct tally {
    std::vector<std::int64_t> gaps_ns;
    void add(std::int64_t ahead_ns) {
        if (ahead_ns > 0) gaps_ns.push_back(ahead_ns);
    }
};

void print(const char* what, tally t, long iterations, bool show_gaps) {
    std::printf("%-64s %6zu of %ld (%.3f %%)", what, t.gaps_ns.size(), iterations,
                100.0 * static_cast<double>(t.gaps_ns.size()) / static_cast<double>(iterations));
    if (show_gaps && !t.gaps_ns.empty()) {
        std::sort(t.gaps_ns.begin(), t.gaps_ns.end());
        std::printf(", by %.3f ms (median) up to %.3f ms",
                    static_cast<double>(t.gaps_ns[t.gaps_ns.size() / 2]) / 1e6,
                    static_cast<double>(t.gaps_ns.back()) / 1e6);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    const long iterations = argc > 2 ? std::atol(argv[2]) : 20000;
    const std::string name = folder + "/clock-probe.txt";
    const std::string temporary = name + ".partial";
    const std::string content(7000, '7');

    tally file_after_coarse;         // mtime later than CLOCK_REALTIME_COARSE read after the write
    tally file_second_after_time;    // mtime's second later than time() read after the write
    tally file_after_fine;           // mtime later than CLOCK_REALTIME read after the write
    tally coarse_before_after_file;  // CLOCK_REALTIME_COARSE read before the write later than mtime
    tally time_behind_fine;          // time() behind CLOCK_REALTIME's second read before it
    tally time_unlike_coarse;        // time() outside CLOCK_REALTIME_COARSE's seconds around it
    for (long i = 0; i < iterations; ++i) {
        const std::int64_t coarse_before = read_clock(CLOCK_REALTIME_COARSE);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, content.data(), content.size()) < 0 || fsync(fd) != 0 ||
            close(fd) != 0 || rename(temporary.c_str(), name.c_str()) != 0) {
            std::perror(name.c_str());
            return 1;
        }
        const std::time_t time_after = std::time(nullptr);
        const std::int64_t coarse_after = read_clock(CLOCK_REALTIME_COARSE);
        const std::int64_t fine_after = read_clock(CLOCK_REALTIME);
        struct stat info {};
        if (stat(name.c_str(), &info) != 0) {
            std::perror(name.c_str());
            return 1;
        }
        const std::int64_t mtime = nanoseconds(info.st_mtim);
        file_after_coarse.add(mtime - coarse_after);
        file_second_after_time.add((static_cast<std::int64_t>(info.st_mtim.tv_sec) - time_after) *
                                   1000000000);
        file_after_fine.add(mtime - fine_after);
        coarse_before_after_file.add(coarse_before - mtime);

        const std::int64_t fine_before_time = read_clock(CLOCK_REALTIME);
        const std::int64_t coarse_before_time = read_clock(CLOCK_REALTIME_COARSE);
        const std::int64_t time_seconds = std::time(nullptr);
        const std::int64_t coarse_after_time = read_clock(CLOCK_REALTIME_COARSE);
        time_behind_fine.add((fine_before_time / 1000000000 - time_seconds) * 1000000000);
        time_unlike_coarse.add(time_seconds < coarse_before_time / 1000000000 ||
                                       time_seconds > coarse_after_time / 1000000000
                                   ? 1
                                   : 0);
    }
    unlink(name.c_str());
    print("file mtime later than CLOCK_REALTIME_COARSE read after the write", file_after_coarse,
          iterations, true);
    print("file mtime's second later than time() read after the write", file_second_after_time,
          iterations, false);
    print("file mtime later than CLOCK_REALTIME read after the write", file_after_fine, iterations,
          true);
    print("CLOCK_REALTIME_COARSE read before the write later than the mtime",
          coarse_before_after_file, iterations, true);
    print("time() behind the second of CLOCK_REALTIME read just before it", time_behind_fine,
          iterations, false);
    print("time() outside the seconds of CLOCK_REALTIME_COARSE around it", time_unlike_coarse,
          iterations, false);
    return 0;
}
