/*
 * Checks how load_sweep_set reads a folder: result files directly in it make a set of one sweep,
 * subfolders make one sweep each, and a mixture or a lack of results is an InputError. Each test
 * builds its layout in a fresh TempDir, which removes it again at the end of the scope.
 */
#include "input/sweep_set.hpp"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::TempDir;

TEST(LoadSweepSet, AFolderOfResultFilesIsASetOfOne) {
    const TempDir dir;
    // The trailing comma adds no third run.
    dir.write("3.txt", "5,6,");
    dir.write("summary.txt", "not a result");
    const SweepSet set = load_sweep_set(dir.path());
    ASSERT_EQ(set.sweeps.size(), 1u);
    EXPECT_EQ(set.sweeps[0].folder, dir.path());
    EXPECT_EQ(set.sweeps[0].results[0].cycles, (std::vector<std::uint64_t>{5, 6}));
}

TEST(LoadSweepSet, SubfoldersAreSweepsInNaturalOrderAndOtherFilesAreIgnored) {
    const TempDir dir;
    // Each sweep's only cycle count equals its folder's name, which shows that the data stays with
    // its folder after sorting. Sorted as text, 10 would come before 2.
    for (const std::string name : {"10", "2", "1"}) dir.write(name + "/3.txt", name + ",");
    dir.write("compare.svg", "<svg/>");
    dir.write("10/stderr.txt", "");
    const SweepSet set = load_sweep_set(dir.path());
    ASSERT_EQ(set.sweeps.size(), 3u);
    EXPECT_EQ(set.sweeps[0].folder.filename(), "1");
    EXPECT_EQ(set.sweeps[1].folder.filename(), "2");
    EXPECT_EQ(set.sweeps[2].folder.filename(), "10");
    EXPECT_EQ(set.sweeps[2].results[0].cycles, std::vector<std::uint64_t>{10});
}

// The message must contain both the path at fault and the reason. FAIL returns from this helper
// without throwing, so the handler does not see it, and an exception of another type fails the
// test.
void expect_input_error(const std::filesystem::path& folder, const std::string& names,
                        const std::string& reason) {
    try {
        load_sweep_set(folder);
        FAIL() << "loaded " << folder;
    } catch (const InputError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(names), std::string::npos) << message;
        EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
}

TEST(LoadSweepSet, RefusesMixedLayoutsAndSubfoldersWithoutResults) {
    const TempDir mixed;
    mixed.write("3.txt", "1,");
    mixed.write("1/3.txt", "1,");
    expect_input_error(mixed.path(), (mixed.path() / "1").string(),
                       "holds both result files and subfolders");

    // Subfolder 1 is valid, so the error has to name 2: one sweep without results refuses the
    // whole set.
    const TempDir hollow;
    hollow.write("1/3.txt", "1,");
    hollow.write("2/notes.md", "");
    expect_input_error(hollow.path(), (hollow.path() / "2").string(), "no result files");

    const TempDir empty;
    expect_input_error(empty.path(), empty.path().string(), "no result files");
    expect_input_error(empty.path() / "missing", "missing", "No such file or directory");
}

}  // namespace
}  // namespace kexbench::report
