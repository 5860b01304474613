#include "context_header.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kexbench::report {
namespace {

RunContext context(const char* started) {
    RunContext c;
    c.crypto = "libsodium 1.0.18";
    c.cpu = "AMD EPYC 7B13";
    c.tsc_hz = 2596123456;
    c.started = parse_utc_time(started);
    return c;
}

TEST(ContextHeader, OneSweepShowsItsLinesAsTheFileHasThem) {
    EXPECT_EQ(context_header({{"a", context("2026-12-20T09:43:28Z")}}, false),
              "crypto: libsodium 1.0.18\ncpu: AMD EPYC 7B13\ntsc_hz: 2596123456\n"
              "started: 2026-12-20T09:43:28Z\n");
    EXPECT_EQ(context_header({{"a", std::nullopt}}, false), "context: none (no context.txt)\n");
}

TEST(ContextHeader, SeveralSweepsShowSharedValuesOnceAndTheRestPerSweep) {
    RunContext other = context("2026-12-20T09:50:00Z");
    other.crypto = "Monocypher 4.0.2";
    const std::string header = context_header(
        {{"A/1", context("2026-12-20T09:43:28Z")}, {"B/1", other}, {"B/2", std::nullopt}}, false);
    EXPECT_EQ(header,
              "crypto:\n  A/1: libsodium 1.0.18\n  B/1: Monocypher 4.0.2\n"
              "cpu: AMD EPYC 7B13\ntsc_hz: 2596123456\n"
              "started:\n  A/1: 2026-12-20T09:43:28Z\n  B/1: 2026-12-20T09:50:00Z\n"
              "context: none (no context.txt) for B/2\n");
    other.cpu.reset();  // a value only some sweeps have is not shared
    EXPECT_NE(context_header({{"1", context("2026-12-20T09:43:28Z")}, {"2", other}}, false)
                  .find("cpu:\n  1: AMD EPYC 7B13\n"),
              std::string::npos);
    const std::string both = context_header(
        {{"1", context("2026-12-20T09:43:28Z")}, {"2", context("2026-12-20T09:50:00Z")}}, true);
    EXPECT_EQ(both,
              "- crypto: libsodium 1.0.18\n- cpu: AMD EPYC 7B13\n- tsc\\_hz: 2596123456\n"
              "- started:\n  - 1: 2026-12-20T09:43:28Z\n  - 2: 2026-12-20T09:50:00Z\n");
}

}  // namespace
}  // namespace kexbench::report
