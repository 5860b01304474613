#include "turn_taking.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "monotonic_clock.hpp"

namespace kexbench::bench {

namespace {

std::optional<int> parse_fd(std::string_view text) {
    int fd = -1;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, fd);
    if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc() ||
        stop != end) {
        return std::nullopt;
    }
    return fd;
}

std::string fd_name(int fd) { return "fd " + std::to_string(fd); }

std::string seconds_text(int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", milliseconds / 1000.0);
    return text;
}

TurnOutcome failure(std::string message) { return {false, "kexbench: " + message + "; stopping"}; }

// Waits until fd is ready for `events`, for at most timeout_milliseconds in all, across
// interruptions. Returns 1 when ready (or hung up, or invalid: the next call says why), 0 on
// timeout, -1 with errno on a failed poll.
int wait_until_ready(int fd, short events, int timeout_milliseconds) {
    const double deadline = monotonic_seconds() + timeout_milliseconds / 1000.0;
    for (;;) {
        const double left = deadline - monotonic_seconds();
        const int left_milliseconds = left > 0 ? static_cast<int>(left * 1000.0 + 0.999) : 0;
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, left_milliseconds);
        if (ready > 0) return 1;
        if (ready == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

// Bytes waiting to be read on fd, or -1 when the descriptor cannot say (FIONREAD answers for
// pipes, FIFOs and sockets).
int bytes_waiting(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

bool is_pipe(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

std::optional<TurnFds> parse_turn_fds(std::string_view value) {
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::optional<int> in_fd = parse_fd(value.substr(0, comma));
    const std::optional<int> out_fd = parse_fd(value.substr(comma + 1));
    if (!in_fd || !out_fd) return std::nullopt;
    return TurnFds{*in_fd, *out_fd};
}

std::string turn_fds_problem(const TurnFds& fds) {
    if (fds.in_fd == fds.out_fd) return "IN_FD and OUT_FD are the same descriptor";
    for (const int fd : {fds.in_fd, fds.out_fd}) {
        if (fd == STDOUT_FILENO || fd == STDERR_FILENO) {
            return fd_name(fd) + " carries the summary or the messages";
        }
    }
    const int in_flags = fcntl(fds.in_fd, F_GETFL);
    if (in_flags < 0) return fd_name(fds.in_fd) + " is not open (" + std::strerror(errno) + ")";
    const int out_flags = fcntl(fds.out_fd, F_GETFL);
    if (out_flags < 0) return fd_name(fds.out_fd) + " is not open (" + std::strerror(errno) + ")";
    if ((in_flags & O_ACCMODE) == O_WRONLY) return fd_name(fds.in_fd) + " is not open for reading";
    if ((out_flags & O_ACCMODE) == O_RDONLY) {
        return fd_name(fds.out_fd) + " is not open for writing";
    }
    return "";
}

TurnTaker::TurnTaker(TurnFds fds, int timeout_milliseconds, int sides)
    : fds_(fds),
      timeout_milliseconds_(timeout_milliseconds),
      sides_(sides),
      out_is_pipe_(is_pipe(fds.out_fd)) {}

TurnOutcome TurnTaker::take() {
    if (holding_) return {true, ""};
    for (;;) {
        const int ready = wait_until_ready(fds_.in_fd, POLLIN, timeout_milliseconds_);
        if (ready == 0) {
            return failure("the partner on " + fd_name(fds_.in_fd) + " did not answer for " +
                           seconds_text(timeout_milliseconds_));
        }
        if (ready < 0) {
            return failure("cannot wait for the turn on " + fd_name(fds_.in_fd) + ": " +
                           std::strerror(errno));
        }
        unsigned char byte = 0;
        const ssize_t got = read(fds_.in_fd, &byte, 1);
        if (got == 1) {
            const TurnOutcome order = check_order(byte);
            if (!order.ok) return order;
            break;
        }
        if (got == 0) {
            return failure("the partner closed " + fd_name(fds_.in_fd) +
                           " (end of file) instead of passing the turn");
        }
        if (errno == EINTR || errno == EAGAIN) continue;
        return failure("cannot read the turn from " + fd_name(fds_.in_fd) + ": " +
                       std::strerror(errno));
    }
    holding_ = true;
    return {true, ""};
}

TurnOutcome TurnTaker::check_order(unsigned char byte) {
    const std::string in = fd_name(fds_.in_fd);
    if (turns_taken_ == 0 && (byte < kFirstTurnByte || byte >= kFirstTurnByte + sides_)) {
        const std::string first_turns =
            sides_ == kPairSides ? "1 or 2" : "1 to " + std::to_string(sides_);
        return failure("the partner on " + in + " granted the first turn with byte " +
                       std::to_string(byte) + ", not " + first_turns +
                       ": it does not number its turns");
    }
    const auto due = static_cast<unsigned char>(last_turn_ + sides_);
    if (turns_taken_ > 0 && byte != due) {
        return failure("the partner on " + in + " granted turn " + std::to_string(byte) +
                       " (mod 256) where turn " + std::to_string(due) + " was due: " +
                       (sides_ == kPairSides ? "the runs did not alternate"
                                             : "the runs did not go round the ring in order"));
    }
    const int more = bytes_waiting(fds_.in_fd);
    if (more > 0) {
        return failure("the partner on " + in + " granted " + std::to_string(more) +
                       " more turn(s) at once after turn " + std::to_string(byte) +
                       " (mod 256): it does not wait for its turn");
    }
    ++turns_taken_;
    last_turn_ = byte;
    return {true, ""};
}

TurnOutcome TurnTaker::give(bool last_turn) {
    holding_ = false;
    // The partner granted this turn after it read the one given to it before; in a pipe still
    // holding that one, the partner did not read it and ran anyway.
    if (out_is_pipe_ && bytes_waiting(fds_.out_fd) > 0) {
        return failure("the partner on " + fd_name(fds_.out_fd) +
                       " did not read the turn given to it before: it does not wait for its turn");
    }
    const auto byte = static_cast<unsigned char>(last_turn_ + 1);
    for (;;) {
        if (write(fds_.out_fd, &byte, 1) == 1) return {true, ""};
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            // A non-blocking descriptor whose pipe is full: the partner has not read for a while.
            const int ready = wait_until_ready(fds_.out_fd, POLLOUT, timeout_milliseconds_);
            if (ready > 0) continue;
            if (ready == 0) {
                return failure("the partner on " + fd_name(fds_.out_fd) + " did not read for " +
                               seconds_text(timeout_milliseconds_));
            }
        }
        if (errno == EPIPE && last_turn) return {true, ""};  // the partner finished first
        return failure("cannot write the turn to " + fd_name(fds_.out_fd) + ": " +
                       std::strerror(errno));
    }
}

}  // namespace kexbench::bench
