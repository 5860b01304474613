#include "random_source.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fake_device_io.hpp"

using namespace kexbench::bench;

namespace {

constexpr std::size_t MIB = 1048576;

class RandomSource : public ::testing::Test {
  protected:
    void SetUp() override { reset_fake_device(); }
};

// Byte i of everything served so far is (i + 1) mod 256.
void expect_served_in_order(const std::vector<std::uint8_t>& buffer) {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i + 1)) << "at byte " << i;
    }
}

TEST_F(RandomSource, LargeRequestIsSplitIntoOneMebibyteReads) {
    std::vector<std::uint8_t> buffer(3 * MIB + 5);
    random_fill(buffer.data(), buffer.size());
    EXPECT_EQ(fake_device.read_requests, (std::vector<std::size_t>{MIB, MIB, MIB, 5}));
    expect_served_in_order(buffer);
}

TEST_F(RandomSource, ShortReadsStillFillTheBufferInOrder) {
    fake_device.max_read = 3;
    std::vector<std::uint8_t> buffer(100);
    random_fill(buffer.data(), buffer.size());
    EXPECT_EQ(fake_device.read_requests.size(), 34u);
    EXPECT_EQ(fake_device.read_requests.back(), 1u);
    expect_served_in_order(buffer);
}

struct FailedReadCase {
    const char* name;
    std::vector<long> script;
    std::vector<std::size_t> expected_requests;
    int expected_sleeps;
};

void PrintTo(const FailedReadCase& c, std::ostream* out) { *out << c.name; }

class RandomSourceFailedRead : public RandomSource,
                               public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(RandomSourceFailedRead, WaitsAndRetriesTheSameRequestOnTheSameDescriptor) {
    const FailedReadCase& c = GetParam();
    fake_device.scripted_reads.assign(c.script.begin(), c.script.end());
    std::vector<std::uint8_t> buffer(32);
    random_fill(buffer.data(), buffer.size());
    EXPECT_EQ(fake_device.read_requests, c.expected_requests);
    EXPECT_EQ(fake_device.sleeps, c.expected_sleeps);
    EXPECT_EQ(fake_device.open_attempts, 1) << "the device must not be reopened";
    expect_served_in_order(buffer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RandomSourceFailedRead,
    ::testing::Values(FailedReadCase{"end_of_file", {0}, {32, 32}, 1},
                      FailedReadCase{"error", {-1}, {32, 32}, 1},
                      FailedReadCase{"repeated", {-1, 0, -1}, {32, 32, 32, 32}, 3},
                      FailedReadCase{"after_partial_read", {5, -1}, {32, 27, 27}, 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(RandomSource, FailedOpenIsRetriedAfterAWait) {
    fake_device.open_failures_left = 2;
    std::uint8_t buffer[4];
    random_fill(buffer, sizeof buffer);
    EXPECT_EQ(fake_device.open_attempts, 3);
    EXPECT_EQ(fake_device.sleeps, 2);
    for (const std::string& path : fake_device.opened_paths) EXPECT_EQ(path, "/dev/urandom");
    EXPECT_EQ(fake_device.bytes_served, 4u);
}

TEST_F(RandomSource, ZeroLengthOpensTheDeviceAndReadsNothing) {
    random_fill(nullptr, 0);
    EXPECT_EQ(fake_device.open_attempts, 1);
    EXPECT_TRUE(fake_device.read_requests.empty());
}

TEST_F(RandomSource, DeviceIsOpenedOnceAndKept) {
    std::uint8_t buffer[16];
    random_fill(buffer, sizeof buffer);
    random_fill(buffer, sizeof buffer);
    (void)random_u64();
    EXPECT_EQ(fake_device.open_attempts, 1);
    EXPECT_NE(random_fd, -1);
}

TEST_F(RandomSource, U64IsBigEndian) {
    EXPECT_EQ(random_u64(), 0x0102030405060708u);
    EXPECT_EQ(fake_device.read_requests, (std::vector<std::size_t>{8}));
}

TEST_F(RandomSource, U64RetriesShortAndFailedReads) {
    fake_device.scripted_reads = {3, 0, 2};
    EXPECT_EQ(random_u64(), 0x0102030405060708u);
    EXPECT_EQ(fake_device.read_requests, (std::vector<std::size_t>{8, 5, 5, 3}));
    EXPECT_EQ(fake_device.sleeps, 1);
}

}  // namespace
