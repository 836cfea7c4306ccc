/*
 * Checks that a file is replaced as a whole or not at all, and that temporary files left by a
 * crash can be cleared away. The writer takes a hook that is told each step; the tests use it to
 * return an error or to end a forked child at a chosen step. Afterwards they look at the target's
 * contents and count the entries in its folder. The cleanup tests put look-alike names beside the
 * target and check that only the writer's own leftovers go.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/atomic_file.hpp"
#include "support/temp_folder.hpp"

namespace orvane::store {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// Names the step in the trace of a failed loop round. The switch has no default; a value outside
// the enumeration falls through to "?".
const char* step_name(WriteStep step)
{
    switch (step) {
    case WriteStep::create_folder: return "create_folder";
    case WriteStep::create_temp: return "create_temp";
    case WriteStep::write: return "write";
    case WriteStep::sync_file: return "sync_file";
    case WriteStep::close: return "close";
    case WriteStep::rename: return "rename";
    case WriteStep::sync_folder: return "sync_folder";
    }
    return "?";
}

// Counts the direct entries of a folder, subfolders included, without descending into them.
std::size_t files_in(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

const std::string old_text = "{\n  \"baseURL\": \"https://old.example\"\n}";
const std::string new_text = std::string(64 * 1024, 'x'); // large enough for several write calls

TEST(AtomicFile, CreatesMissingFoldersAndAPrivateFileWithExactlyTheBytes)
{
    TempFolder folder;
    auto target = folder / "a/b/store.json";
    ASSERT_TRUE(write_file_atomically(target, new_text));
    EXPECT_EQ(read_text(target), new_text);
    struct stat info{};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask keeps only the permission bits; 0600 means that only the owner may read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(files_in(target.parent_path()), 1u) << "no temporary file is left behind";

    // A second write covers the other case, where the target already exists and is much longer
    // than the new text.
    ASSERT_TRUE(write_file_atomically(target, "{}"));
    EXPECT_EQ(read_text(target), "{}");
}

TEST(AtomicFile, AFailedStepLeavesTheOldFileAndNoTemporaryFile)
{
    for (WriteStep failing : all_write_steps) {
        SCOPED_TRACE(step_name(failing));
        TempFolder folder;
        auto target = folder / "store.json";
        write_text(target, old_text);

        // Returning an error from the hook stands for a failure of that step. The hook is called
        // before its step runs, so an error at rename leaves the old file in place, while at
        // sync_folder the rename has already happened.
        auto written = write_file_atomically(target, new_text, [&](WriteStep step) -> Result<void> {
            if (step == failing)
                return fail(ErrorKind::io, "injected");
            return {};
        });

        EXPECT_FALSE(written);
        // Only a failure after the rename (flushing the folder) may leave the new contents.
        EXPECT_EQ(read_text(target), failing == WriteStep::sync_folder ? new_text : old_text);
        // One entry means the target alone: the writer has removed its temporary file after the
        // failure.
        EXPECT_EQ(files_in(folder.path()), 1u);
    }
}

// Runs the write in a child process that ends at the chosen step, then inspects what the parent
// finds on disk.
TEST(AtomicFile, ACrashAtAnyStepLeavesEitherTheOldOrTheNewFile)
{
    for (WriteStep crashing : all_write_steps) {
        SCOPED_TRACE(step_name(crashing));
        TempFolder folder;
        auto target = folder / "store.json";
        write_text(target, old_text);

        // The child process dies in the middle of the write, without any clean-up.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            (void)write_file_atomically(target, new_text, [&](WriteStep step) -> Result<void> {
                // _exit skips destructors and exit handlers. The child's copy of TempFolder
                // therefore does not delete the folder that the parent is about to check.
                if (step == crashing)
                    ::_exit(42);
                return {};
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Status 42 proves that the chosen step was reached. A write that never announced it would
        // let the child go on to its final _exit(0).
        EXPECT_EQ(WEXITSTATUS(status), 42);

        // Never a mix: the old file up to the rename, the new one once the rename is done.
        EXPECT_EQ(read_text(target), crashing == WriteStep::sync_folder ? new_text : old_text);
    }
}

TEST(AtomicFile, ReportsAFolderThatCannotBeCreated)
{
    TempFolder folder;
    // A regular file takes the place of the parent folder, so creating the folder must fail
    // whatever rights the test runs with.
    write_text(folder / "occupied", "a file, not a folder");
    auto written = write_file_atomically(folder / "occupied/store.json", "{}");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, ErrorKind::io);
    EXPECT_NE(written.error().message.find("occupied"), std::string::npos) << written.error().message;
}

TEST(StaleTemporaries, OnlyTheWritersTemporaryNamesOfTheTargetAreRemoved)
{
    TempFolder folder;
    auto target = folder / "store.json";
    write_text(target, old_text);
    write_text(folder / "elsewhere/kept.json", "a file a link points to");
    struct Case {
        const char* name;
        bool removed;
    };
    // A leftover is a dot, the target's full name, another dot and exactly six letters or digits.
    // For store.json, "a1B2c3" fits, while "abc" is too short, "abcdefg" too long and "a1-2c3"
    // holds a dash.
    const Case cases[] = {
        {".store.json.a1B2c3", true},
        {".store.json.XXXXXX", true},
        {".store.json.000000", true},
        {".store.json", false},          // no suffix
        {".store.json.abc", false},      // a shorter suffix than the writer's
        {".store.json.abcdefg", false},  // a longer one
        {".store.json.a1-2c3", false},   // not letters and digits only
        {"store.json.a1B2c3", false},    // no leading dot
        {".other.json.a1B2c3", false},   // another file's temporary
        {"..cookies.a1B2c3", false},
        {"other.json.tmp", false},
        {"notes.txt", false},
    };
    for (const auto& c : cases)
        write_text(folder / c.name, "left over");
    // Entries of the right name that the writer never makes.
    fs::create_directory(folder / ".store.json.folder");
    // Both "folder" and "link12" are six letters or digits, so the name alone would match. Only
    // the kind of entry keeps the directory and the link from being removed.
    fs::create_symlink(folder / "elsewhere/kept.json", folder / ".store.json.link12");

    auto removed = remove_stale_temporaries(target);
    ASSERT_TRUE(removed) << removed.error().message;
    // The three are the table's first entries, the only ones marked as removed.
    EXPECT_EQ(*removed, 3u);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_EQ(read_text(target), old_text);
    EXPECT_TRUE(fs::is_directory(folder / ".store.json.folder"));
    EXPECT_TRUE(fs::is_symlink(folder / ".store.json.link12"));
    EXPECT_EQ(read_text(folder / "elsewhere/kept.json"), "a file a link points to");
}

TEST(StaleTemporaries, TheTemporaryFileOfAWriteCutOffByACrashIsRemoved)
{
    TempFolder folder;
    auto target = folder / "store.json";
    write_text(target, old_text);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)write_file_atomically(target, new_text, [](WriteStep step) -> Result<void> {
            // Ending just before the rename is the point where the temporary file is complete but
            // the target is still the old one.
            if (step == WriteStep::rename)
                ::_exit(42);
            return {};
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The target and the leftover make two; without this check the cleanup below might have had
    // nothing to do.
    ASSERT_EQ(files_in(folder.path()), 2u) << "the crash left its temporary file";

    auto removed = remove_stale_temporaries(target);
    ASSERT_TRUE(removed) << removed.error().message;
    EXPECT_EQ(*removed, 1u);
    EXPECT_EQ(files_in(folder.path()), 1u);
    EXPECT_EQ(read_text(target), old_text);
}

TEST(StaleTemporaries, AMissingFolderHasNothingToRemove)
{
    TempFolder folder;
    // The parent folder "not-yet" does not exist, which counts as success with zero removals and
    // not as an error.
    auto removed = remove_stale_temporaries(folder / "not-yet/store.json");
    ASSERT_TRUE(removed) << removed.error().message;
    EXPECT_EQ(*removed, 0u);
}

} // namespace
} // namespace orvane::store
