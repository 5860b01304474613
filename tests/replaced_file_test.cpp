// replace_file when the steps after the writes fail: the sync of the temporary file and its
// rename over the real name. Both are replaced here by functions that fail on request (defined in
// this program, they take the C library's place for the module's calls) and otherwise do the
// real thing. Whatever fails, the earlier file stays as it was and nothing else is left behind.
#include "replaced_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "temp_dir.hpp"

using namespace kexbench::bench;

namespace {

int failing_sync_error = 0;      // 0: fsync works
int failing_rename_error = 0;    // 0: rename works
int renames_before_failure = 0;  // renames that work before failing_rename_error applies
int syncs = 0;
std::string target_when_synced;  // the real name's content at the sync: the rename comes after

constexpr const char* NAME = "5.txt";

}  // namespace

extern "C" int fsync(int fd) {
    ++syncs;
    target_when_synced = read_file(NAME);
    if (failing_sync_error != 0) {
        errno = failing_sync_error;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (failing_rename_error != 0 && renames_before_failure-- <= 0) {
        errno = failing_rename_error;
        return -1;
    }
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

bool write_new_content(std::FILE* file) { return std::fputs("201,202,203,", file) >= 0; }

TEST(ReplacedFile, AFailedSyncOrRenameKeepsTheEarlierFileAndLeavesNothingElse) {
    const struct {
        const char* name;
        int sync_error;
        int rename_error;
        const char* failed_step;
    } cases[] = {
        // A sync that fails means the data may never reach the disk: the file is not complete.
        {"the_sync", EIO, 0, "write"},
        // A folder that cannot grow, say: the temporary file must not stay beside the old one.
        {"the_rename", 0, ENOSPC, "create"},
    };
    const std::string earlier = "17,18,19,";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::ofstream(dir.path / NAME) << earlier;
        failing_sync_error = c.sync_error;
        failing_rename_error = c.rename_error;
        syncs = 0;
        ReplaceResult result;
        in_directory(dir.path, [&] { result = replace_file(NAME, write_new_content); });
        failing_sync_error = 0;
        failing_rename_error = 0;
        EXPECT_FALSE(result.ok);
        EXPECT_STREQ(result.failed_step, c.failed_step);
        EXPECT_EQ(result.os_error, c.sync_error + c.rename_error) << std::strerror(result.os_error);
        EXPECT_EQ(syncs, 1);
        EXPECT_EQ(read_file(dir.path / NAME), earlier);
        EXPECT_EQ(file_names(dir.path), std::set<std::string>{NAME});
    }
}

// The same steps when nothing fails: the data is synced while the old file still holds the
// name, so the cases above fail for the planted reason only.
TEST(ReplacedFile, SyncsTheNewContentBeforeItTakesTheName) {
    TempDir dir;
    std::ofstream(dir.path / NAME) << "17,18,19,";
    syncs = 0;
    ReplaceResult result;
    in_directory(dir.path, [&] { result = replace_file(NAME, write_new_content); });
    ASSERT_TRUE(result.ok) << std::strerror(result.os_error);
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(target_when_synced, "17,18,19,");
    EXPECT_EQ(read_file(dir.path / NAME), "201,202,203,");
    EXPECT_EQ(file_names(dir.path), std::set<std::string>{NAME});
}

// A count's two files as a pair: whatever step fails, for either file, neither new file stays,
// no temporary is left, and the result names the file that failed.
TEST(ReplacedFilesTogether, LandTogetherOrNotAtAll) {
    const auto fill_with = [](const char* text, bool works) {
        return [text, works](std::FILE* file) { return works && std::fputs(text, file) >= 0; };
    };
    const struct {
        const char* name;
        bool second_is_a_folder;
        bool first_fill_works;
        int renames_that_work;  // -1: every rename works
        const char* failed_file;
        const char* failed_step;
        int os_error;
        std::set<std::string> names_after;
        const char* first_after;  // nullptr: absent
    } cases[] = {
        {"both", false, true, -1, "", "", 0, {"5.readings.txt", NAME}, "new readings"},
        {"second_is_a_folder",
         true,
         true,
         -1,
         NAME,
         "create",
         EISDIR,
         {"5.readings.txt", NAME},
         "old readings"},
        {"first_write_fails",
         false,
         false,
         -1,
         "5.readings.txt",
         "write",
         0,
         {"5.readings.txt", NAME},
         "old readings"},
        {"first_rename_fails",
         false,
         true,
         0,
         "5.readings.txt",
         "create",
         ENOSPC,
         {"5.readings.txt", NAME},
         "old readings"},
        // The first is in place when the second cannot follow: it goes again.
        {"second_rename_fails", false, true, 1, NAME, "create", ENOSPC, {NAME}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::ofstream(dir.path / "5.readings.txt") << "old readings";
        if (c.second_is_a_folder) {
            std::filesystem::create_directory(dir.path / NAME);
        } else {
            std::ofstream(dir.path / NAME) << "17,18,19,";
        }
        failing_rename_error = c.renames_that_work >= 0 ? ENOSPC : 0;
        renames_before_failure = c.renames_that_work;
        NamedReplaceResult result{};
        in_directory(dir.path, [&] {
            result = replace_named_files_together(
                {{"5.readings.txt", fill_with("new readings", c.first_fill_works)},
                 {NAME, write_new_content}});
        });
        failing_rename_error = 0;
        EXPECT_EQ(result.ok, *c.failed_file == '\0');
        EXPECT_STREQ(result.name, result.ok ? NAME : c.failed_file);
        EXPECT_STREQ(result.failed_step, c.failed_step);
        if (c.os_error != 0) {
            EXPECT_EQ(result.os_error, c.os_error);
        }
        EXPECT_EQ(file_names(dir.path), c.names_after);
        if (c.first_after != nullptr) {
            EXPECT_EQ(read_file(dir.path / "5.readings.txt"), c.first_after);
        }
        if (!c.second_is_a_folder) {
            EXPECT_EQ(read_file(dir.path / NAME), result.ok ? "201,202,203," : "17,18,19,");
        }
    }
}

// A count's two files when a step runs out of memory: the sweep stops as out of memory (the
// driver's message and status), not as a failed file, and both earlier files stay as they were.
TEST(ReplacedFilesTogether, OutOfMemoryAtAStepThrowsAndKeepsTheEarlierFiles) {
    for (const bool at_rename : {false, true}) {
        SCOPED_TRACE(at_rename ? "rename" : "sync");
        TempDir dir;
        std::ofstream(dir.path / "5.readings.txt") << "old readings";
        std::ofstream(dir.path / NAME) << "17,18,19,";
        (at_rename ? failing_rename_error : failing_sync_error) = ENOMEM;
        renames_before_failure = 0;
        in_directory(dir.path, [&] {
            EXPECT_THROW(replace_named_files_together(
                             {{"5.readings.txt",
                               [](std::FILE* file) { return std::fputs("new", file) >= 0; }},
                              {NAME, write_new_content}}),
                         std::bad_alloc);
        });
        failing_rename_error = failing_sync_error = 0;
        EXPECT_EQ(read_file(dir.path / "5.readings.txt"), "old readings");
        EXPECT_EQ(read_file(dir.path / NAME), "17,18,19,");
        EXPECT_EQ(file_names(dir.path), (std::set<std::string>{"5.readings.txt", NAME}));
    }
}

}  // namespace
