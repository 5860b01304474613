// kexbench-callgrind-counts' reading of callgrind output: the windows' counts from a real file's
// structure, and the faults that must stop it rather than write wrong counts.
#include "callgrind_dumps.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "formats/instructions_format.hpp"

namespace {

using kexbench::instructions::CallgrindError;
using kexbench::instructions::read_windows;

std::string fixture() {
    std::ifstream file(KEXBENCH_CALLGRIND_FIXTURE);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The fixture with its first occurrence of `from` replaced.
std::string edited(const std::string& from, const std::string& to) {
    std::string text = fixture();
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Every "summary: N" line given the other events' columns around N: "summary: 7 N 9".
std::string with_three_events(std::string text) {
    const std::string key = "summary: ";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const std::size_t digits = at + key.size();
        const std::size_t end = text.find_first_not_of("0123456789", digits);
        text.replace(digits, end - digits, "7 " + text.substr(digits, end - digits) + " 9");
    }
    return text;
}

TEST(CallgrindDumps, ReadsEveryWindowInRunOrderAndSkipsOtherDumps) {
    const auto windows = read_windows(fixture());
    EXPECT_EQ(windows.valgrind_version, "3.19.0");
    EXPECT_EQ(windows.runs, 2u);
    ASSERT_EQ(windows.counts.size(), 2u);
    EXPECT_EQ(windows.counts.at(3), (std::vector<std::uint64_t>{3170744, 3170562}));
    EXPECT_EQ(windows.counts.at(4), (std::vector<std::uint64_t>{5672256, 5670990}));
}

TEST(CallgrindDumps, TakesTheIrColumnWhereverEventsPutsIt) {
    std::string text = fixture();
    text = with_three_events(replaced_all(text, "events: Ir", "events: Dr Ir Dw"));
    const auto windows = read_windows(text);
    EXPECT_EQ(windows.counts.at(4), (std::vector<std::uint64_t>{5672256, 5670990}));
}

TEST(CallgrindDumps, RefusesWhatWouldGiveWrongOrMissingCounts) {
    struct fault {
        const char* name;
        std::string text;
        const char* message;
    };
    const fault faults[] = {
        {"not callgrind's", edited("creator: callgrind-3.19.0", "creator: cachegrind"),
         "not callgrind output"},
        {"no window", replaced_all(fixture(), "kexbench window", "other"),
         "no dump of a kexbench window"},
        {"counting was off", edited("summary: 5672256", "summary: 0"), "counted 0 instructions"},
        {"a run missing", edited("N=3 run=0", "N=3 run=7"), "comes after 0 runs"},
        {"counts of unequal runs", edited("N=4 run=1", "N=9 run=0"), "counted runs"},
        {"no Ir", edited("events: Ir\nsummary: 3170562", "events: Dr\nsummary: 3170562"),
         "does not count Ir"},
        {"no summary", edited("summary: 3170744", "sum: 3170744"), "has no summary line"},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.name);
        try {
            read_windows(f.text);
            ADD_FAILURE() << "accepted";
        } catch (const CallgrindError& error) {
            EXPECT_NE(std::string(error.what()).find(f.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
