// The real kexbench with a slow random device: the open of /dev/urandom costs a known, large
// number of cycles, so the first value of 3.txt shows whether the first run paid for the open (it
// must: the device is opened on first use, not ahead of the sweep). Stopped once 3.txt is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace {

// Far beyond a run of three parties (well under ten million cycles even on a busy machine), yet
// only a fraction of a second.
constexpr unsigned long long SLOW_OPEN_CYCLES = 300000000;

std::vector<unsigned long long> values_of(const std::string& content) {
    std::vector<unsigned long long> values;
    std::istringstream in(content);
    for (std::string value; std::getline(in, value, ',');) values.push_back(std::stoull(value));
    return values;
}

TEST(FirstWindow, PaysForOpeningTheRandomDeviceAndNoLaterWindowDoes) {
    TempDir root;
    const auto dir = root.path / "results";
    std::filesystem::create_directory(dir);
    const ProcessOutcome result = run_process_until_output(
        {KEXBENCH_BINARY,
         {},
         dir,
         {"LD_PRELOAD=" SLOW_DEVICE_OPEN_SHIM,
          "KEXBENCH_TEST_SLOW_OPEN_CYCLES=" + std::to_string(SLOW_OPEN_CYCLES)},
         {}},
        "Wrote to 3.txt\n", 120);
    ASSERT_NE(result.standard_output.find("Wrote to 3.txt\n"), std::string::npos)
        << "kexbench did not finish 3.txt: " << result.standard_error;

    const std::vector<unsigned long long> windows = values_of(read_file(dir / "3.txt"));
    ASSERT_EQ(windows.size(), 1000u);
    EXPECT_GE(windows[0], SLOW_OPEN_CYCLES)
        << "the first stored window does not include opening /dev/urandom";
    EXPECT_LT(*std::min_element(windows.begin() + 1, windows.end()), SLOW_OPEN_CYCLES)
        << "every window paid for an open: the device was not kept open";
}

}  // namespace
