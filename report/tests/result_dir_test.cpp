/*
 * Pins down how a folder of benchmark results is found and read: which file names count as
 * results, when a file is absent rather than faulty, and what loading a whole folder returns or
 * reports. Tests that touch the disk build their own TempDir and fill it with files, links or
 * pipes before calling the code under test. The refusal tests share expect_input_error, which
 * loads a folder and looks for the path at fault and the reason in the InputError message.
 */
#include "input/result_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "input/result_file.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::TempDir;

TEST(PartyCountFromFileName, AcceptsOnlyTheNamesTheBenchmarkWrites) {
    // A name gives a count only when it is a whole number from 1 to 256 without a leading zero,
    // followed by exactly .txt. So 256.txt gives 256 while 257.txt gives nothing, and 03.txt can't
    // stand beside 3.txt as a second file for 3 parties.
    const std::vector<std::pair<std::string, std::optional<unsigned>>> cases{
        {"3.txt", 3},  {"1.txt", 1},      {"20.txt", 20},   {"256.txt", 256},
        {"0.txt", {}}, {"257.txt", {}},   {"1000.txt", {}}, {"03.txt", {}},
        {"3.TXT", {}}, {"3.txt.bak", {}}, {"a.txt", {}},    {".txt", {}},
        {"3txt", {}},  {"-3.txt", {}},    {"3 .txt", {}},   {"notes.md", {}},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(party_count_from_file_name(name), expected) << name;
}

// Only a name that is not there at all is an absent file: a link to nothing, or a path through a
// file, is a fault to report.
TEST(ReadRegularFileIfPresent, OnlyAnAbsentNameIsNothing) {
    const TempDir dir;
    EXPECT_FALSE(read_regular_file_if_present(dir.path() / "context.txt"));
    // An empty file is present, so the result must hold an empty string; a result of nothing would
    // not equal "" and would fail here.
    EXPECT_EQ(read_regular_file_if_present(dir.write("empty.txt", "")), "");
    EXPECT_EQ(read_regular_file_if_present(dir.write("3.txt", "1,2,")), "1,2,");
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "dangling.txt");
    const struct {
        std::filesystem::path path;
        std::string message;
    } faults[] = {
        {dir.path() / "dangling.txt", "dangling.txt: cannot open: No such file or directory"},
        {dir.path() / "3.txt" / "context.txt", "context.txt: cannot open: Not a directory"},
    };
    for (const auto& fault : faults) {
        try {
            read_regular_file_if_present(fault.path);
            ADD_FAILURE() << fault.path << " read";
        } catch (const InputError& error) {
            // Only the end is compared, because the folder part of the path in front of it comes
            // from TempDir.
            EXPECT_TRUE(std::string_view(error.what()).ends_with(fault.message)) << error.what();
        }
    }
}

TEST(LoadSweep, ReadsResultFilesInPartyOrderAndIgnoresOtherFiles) {
    const TempDir dir;
    // Written out of order, and chosen so that sorting by text would fail: as strings "10.txt"
    // comes before "3.txt", but the results must run 3, 4, 10.
    dir.write("10.txt", "100,200,");
    dir.write("3.txt", "30,");
    dir.write("4.txt", "1,2,3,4,5,\n");  // not 1000 runs: still accepted
    // Malformed, but not result files: they must not be read at all.
    dir.write("0.txt", "junk");
    dir.write("257.txt", "junk");
    dir.write("notes.md", "junk");
    dir.write("3.csv", "junk");
    dir.folder("results");

    const Sweep sweep = load_sweep(dir.path());
    ASSERT_EQ(sweep.results.size(), 3u);
    EXPECT_EQ(sweep.results[0].parties, 3u);
    EXPECT_EQ(sweep.results[1].parties, 4u);
    EXPECT_EQ(sweep.results[2].parties, 10u);
    EXPECT_EQ(sweep.results[1].cycles, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(sweep.results[2].cycles, (std::vector<std::uint64_t>{100, 200}));
}

// The message must name the culprit and say why, so that the user can fix it.
void expect_input_error(const std::filesystem::path& folder, const std::string& names,
                        const std::string& reason) {
    try {
        load_sweep(folder);
        // FAIL returns from this helper only, so the calling test goes on to its next folder.
        FAIL() << "loaded " << folder;
    } catch (const InputError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(names), std::string::npos) << message;
        EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
}

TEST(LoadSweep, RefusesMissingOrResultlessFolders) {
    const TempDir dir;
    const auto missing = dir.path() / "missing";
    const auto plain_file = dir.write("plain", "1,");
    const auto empty = dir.folder("empty");
    const auto only_others = dir.folder("others");
    dir.write("others/readme.txt", "1,");

    expect_input_error(missing, missing.string(), "No such file or directory");
    expect_input_error(plain_file, plain_file.string(), "Not a directory");
    expect_input_error(empty, empty.string(), "no result files");
    expect_input_error(only_others, only_others.string(), "no result files");
    // Counted instructions only: the message says which unit reads them.
    const auto counted = dir.folder("counted");
    dir.write("counted/counting.txt", "tool: callgrind\n");
    // The part before .txt is not a plain number, so neither file here is a result file, and the
    // load must fail with the hint added.
    dir.write("counted/3.instructions.txt", "3170587\n");
    expect_input_error(counted, counted.string(),
                       "; it holds instruction counts: use --unit instructions");
}

TEST(LoadSweep, RefusesResultFilesThatCannotBeRead) {
    const TempDir dir;
    struct Case {
        const char* folder;
        std::string reason;
    };
    // Each folder holds one entry named 5.txt with a different fault. In the malformed one, 1,2,3
    // is five bytes at offsets 0 to 4, so the missing comma is noticed at offset 5, the end of the
    // file.
    const std::vector<Case> cases{{"directory", "Is a directory"},
                                  {"fifo", "not a regular file"},
                                  {"dangling_link", "No such file or directory"},
                                  {"malformed", "at byte offset 5: expected ','"}};
    dir.folder("directory/5.txt");
    dir.folder("fifo");
    // A named pipe without a writer: reading it naively would block forever.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo/5.txt").c_str(), 0600), 0);
    dir.folder("dangling_link");
    std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "dangling_link/5.txt");
    dir.write("malformed/5.txt", "1,2,3");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const auto folder = dir.path() / c.folder;
        expect_input_error(folder, (folder / "5.txt").string(), c.reason);
    }
}

TEST(LoadSweep, RefusesResultFilesWithoutReadPermission) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
    const TempDir dir;
    const auto file = dir.write("5.txt", "1,");
    // The content is well formed, so the permission is what has to make the load fail.
    std::filesystem::permissions(file, std::filesystem::perms::none);
    expect_input_error(dir.path(), file.string(), "Permission denied");
}

}  // namespace
}  // namespace kexbench::report
