// What run_protocol's stored cycle window holds, work item by work item. Every piece of work the
// run can do (allocation, release, device open and read, public key, key exchange) is a fake
// that moves a virtual cycle counter by its own power of 1000, so a stored window read in base
// 1000 says how many of each it contains. The real party and random-source code runs unchanged.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "crypto.hpp"
#include "device_io.hpp"
#include "party.hpp"
#include "random_source.hpp"
#include "virtual_cycle_counter.hpp"
#include "window_marks.hpp"

using namespace kexbench::bench;

namespace {

enum class Work { allocation, release, device_open, device_read, public_key, key_exchange };
constexpr int WORK_KINDS = 6;

constexpr std::uint64_t cost_of(Work kind) {
    std::uint64_t cost = 1;
    for (int k = 0; k < static_cast<int>(kind); ++k) cost *= 1000;
    return cost;
}

// Only the call under test is charged; the test framework allocates as it likes.
bool charging = false;

// A fake instruction-counting tool: between the window marks it counts the work charged, as
// callgrind counts instructions between its zero and dump requests.
bool tool_counting = false;
std::uint64_t tool_count = 0;

void charge(Work kind) {
    if (charging) VirtualCycleCounter::advance(cost_of(kind));
    if (charging && tool_counting) tool_count += cost_of(kind);
}

struct WorkCounts {
    int allocations, releases, device_opens, device_reads, public_keys, key_exchanges;
    bool operator==(const WorkCounts&) const = default;
};

void PrintTo(const WorkCounts& c, std::ostream* out) {
    if (c.allocations < 0) {
        *out << "{more than any run costs: a window taken the wrong way round?}";
        return;
    }
    *out << "{" << c.allocations << " allocations, " << c.releases << " releases, "
         << c.device_opens << " device opens, " << c.device_reads << " device reads, "
         << c.public_keys << " public keys, " << c.key_exchanges << " key exchanges}";
}

WorkCounts decode(std::uint64_t cycles) {
    std::array<int, WORK_KINDS> digits{};
    for (int& digit : digits) {
        digit = static_cast<int>(cycles % 1000);
        cycles /= 1000;
    }
    if (cycles != 0) return {-1, -1, -1, -1, -1, -1};  // more than any run here can cost
    // In the order of WorkCounts, which is the order of the Work kinds.
    return {digits[0], digits[1], digits[2], digits[3], digits[4], digits[5]};
}

constexpr int FAKE_DEVICE_FD = 3;

}  // namespace

// The fakes the run links against instead of the device calls and the crypto library.
int kexbench::bench::device_open_read_only(const char*) {
    charge(Work::device_open);
    return FAKE_DEVICE_FD;
}

long kexbench::bench::device_read(int, void* buffer, std::size_t length) {
    charge(Work::device_read);
    std::memset(buffer, 0x5a, length);
    return static_cast<long>(length);
}

void kexbench::bench::device_sleep_one_second() {}

extern "C" void crypto_x25519_public_key(std::uint8_t public_key_out[32],
                                         const std::uint8_t secret_key[32]) {
    charge(Work::public_key);
    std::memcpy(public_key_out, secret_key, 32);
}

extern "C" void crypto_key_exchange(std::uint8_t shared_key[32], const std::uint8_t*,
                                    const std::uint8_t*) {
    charge(Work::key_exchange);
    std::memset(shared_key, 0, 32);
}

// Every heap allocation and release of the program goes through these.
namespace {

// Not inlined: once inlined into a replaced operator delete, g++ (with the sanitizers) follows
// a block from new into free() and takes the pair for a mismatch.
[[gnu::noinline]] void* charged_allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) charge(Work::allocation);
    return block;
}

[[gnu::noinline]] void charged_release(void* block) {
    if (block != nullptr) charge(Work::release);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    void* block = charged_allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size) {
    void* block = charged_allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return charged_allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return charged_allocate(size);
}
void operator delete(void* block) noexcept { charged_release(block); }
void operator delete[](void* block) noexcept { charged_release(block); }
void operator delete(void* block, std::size_t) noexcept { charged_release(block); }
void operator delete[](void* block, std::size_t) noexcept { charged_release(block); }

namespace {

struct WindowCase {
    const char* name;
    int parties;
    bool device_already_open;
    WorkCounts stored_window;
    WorkCounts whole_run;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class StoredWindow : public ::testing::TestWithParam<WindowCase> {};

// The window holds key generation and the exchanges: N device reads, N public keys, N slot tables
// of N slots (N x (N + 1) allocations) and N x (N - 1) exchanges, plus the device's opening in
// the process's first run. The list and records (N + 1 allocations) and the whole teardown stay
// outside; the driver's own window, around the call, sees everything.
TEST_P(StoredWindow, HoldsExactlyKeyGenerationAndExchanges) {
    const WindowCase& c = GetParam();
    random_fd = c.device_already_open ? FAKE_DEVICE_FD : -1;
    constexpr int RUN_INDEX = 417;
    std::array<std::uint64_t, RUNS> results{};

    // Far from zero, so that a window taken the wrong way round cannot decode to anything.
    const VirtualCycleCounter counter(1ull << 40);
    if (!counter.active()) GTEST_SKIP() << counter.unavailable_reason();
    const std::uint64_t before = VirtualCycleCounter::now();
    charging = true;
    const int status = run_protocol(c.parties, results.data(), RUN_INDEX);
    charging = false;
    const std::uint64_t whole_run = VirtualCycleCounter::now() - before;

    EXPECT_EQ(status, 0);
    EXPECT_EQ(decode(results[RUN_INDEX]), c.stored_window)
        << "stored window: " << results[RUN_INDEX] << " cycles";
    EXPECT_EQ(decode(whole_run), c.whole_run) << "whole run: " << whole_run << " cycles";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredWindow,
    ::testing::Values(
        WindowCase{"first_run_of_the_process_opens_the_device_inside_the_window",
                   3,
                   false,
                   {12, 0, 1, 3, 3, 6},
                   {16, 16, 1, 3, 3, 6}},
        WindowCase{"three_parties", 3, true, {12, 0, 0, 3, 3, 6}, {16, 16, 0, 3, 3, 6}},
        WindowCase{
            "twenty_parties", 20, true, {420, 0, 0, 20, 20, 380}, {441, 441, 0, 20, 20, 380}},
        WindowCase{"one_party", 1, true, {2, 0, 0, 1, 1, 0}, {4, 4, 0, 1, 1, 0}},
        WindowCase{"no_parties", 0, false, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        WindowCase{"negative_count", -4, false, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

// With no parties the run still stores a window: the two counter reads back to back, so its
// figure is the cost of reading the counter. The counter here moves by a known amount at every
// read, which such a window shows exactly and a stored 0 (or any other figure) does not.
TEST(StoredWindow, WithNoPartiesIsTheGapBetweenTwoCounterReadsBackToBack) {
    constexpr std::uint64_t CYCLES_PER_READ = 37;
    for (const int parties : {0, -1, -4}) {
        SCOPED_TRACE(testing::Message() << parties << " parties");
        random_fd = -1;
        std::array<std::uint64_t, RUNS> results{};
        const VirtualCycleCounter counter(1ull << 40);
        if (!counter.active()) GTEST_SKIP() << counter.unavailable_reason();
        VirtualCycleCounter::advance_on_every_read(CYCLES_PER_READ);
        charging = true;
        EXPECT_EQ(run_protocol(parties, results.data(), 3), 0);
        charging = false;
        EXPECT_EQ(VirtualCycleCounter::reads(), 2u);
        EXPECT_EQ(results[3], CYCLES_PER_READ);
        EXPECT_EQ(random_fd, -1) << "the random device was opened";
    }
}

// The marks bracket the stored window from outside: what the fake tool counts between them is
// exactly the window's work, with the window's two counter reads inside, and the marks' own cost
// (a large one here) never reaches the stored cycle figure.
std::uint64_t reads_at_open = 0, reads_at_close = 0;
constexpr std::uint64_t MARK_CYCLES = 999ull << 18;  // decodes to nothing a run can hold

void fake_tool_opens() {
    VirtualCycleCounter::advance(MARK_CYCLES);
    reads_at_open = VirtualCycleCounter::reads();
    tool_count = 0;
    tool_counting = true;
}

void fake_tool_closes() {
    tool_counting = false;
    reads_at_close = VirtualCycleCounter::reads();
    VirtualCycleCounter::advance(MARK_CYCLES);
}

TEST(CountedWindow, IsExactlyTheStoredWindow) {
    struct CountedCase {
        int parties;
        bool device_already_open;
        WorkCounts counted;
    };
    for (const CountedCase& c :
         {CountedCase{3, false, {12, 0, 1, 3, 3, 6}}, CountedCase{3, true, {12, 0, 0, 3, 3, 6}},
          CountedCase{20, true, {420, 0, 0, 20, 20, 380}},
          CountedCase{0, false, {0, 0, 0, 0, 0, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.parties << " parties, device "
                                        << (c.device_already_open ? "open" : "closed"));
        random_fd = c.device_already_open ? FAKE_DEVICE_FD : -1;
        std::array<std::uint64_t, RUNS> results{};
        const VirtualCycleCounter counter(1ull << 40);
        if (!counter.active()) GTEST_SKIP() << counter.unavailable_reason();
        current_window_marks = {fake_tool_opens, fake_tool_closes};
        tool_count = 12345;
        charging = true;
        EXPECT_EQ(run_protocol(c.parties, results.data(), 5), 0);
        charging = false;
        current_window_marks = no_window_marks();

        EXPECT_FALSE(tool_counting) << "the closing mark was not called";
        EXPECT_EQ(decode(tool_count), c.counted) << "counted: " << tool_count;
        EXPECT_EQ(decode(results[5]), c.counted) << "stored window: " << results[5] << " cycles";
        EXPECT_EQ(reads_at_close - reads_at_open, 2u)
            << "the counted span holds the window's two counter reads and no other";
    }
}

}  // namespace
