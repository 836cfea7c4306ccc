#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/atomic_file.hpp"
#include "core/path_text.hpp"
#include "support/environment.hpp"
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

// The folder of a test whose child process dies while it writes. On POSIX the child is a fork
// at the death test; on Windows it is a new run of the test program that starts the test over,
// and finds the parent's folder here instead of making one of its own.
class CrashFolder {
public:
    CrashFolder()
    {
        if (const char* parents = std::getenv(variable)) {
            path_ = path_from_utf8(parents);
            return;
        }
        own_.emplace();
        path_ = own_->path();
        testing::set_environment(variable, path_to_utf8(path_));
    }
    CrashFolder(const CrashFolder&) = delete;
    CrashFolder& operator=(const CrashFolder&) = delete;
    ~CrashFolder()
    {
        if (own_)
            testing::unset_environment(variable);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view leaf) const { return path_ / path_from_utf8(leaf); }

private:
    static constexpr const char* variable = "ORVANE_TEST_CRASH_FOLDER";
    std::optional<TempFolder> own_;
    fs::path path_;
};

const std::string old_text = "{\n  \"baseURL\": \"https://old.example\"\n}";
const std::string new_text = std::string(64 * 1024, 'x'); // large enough for several write calls

TEST(AtomicFile, CreatesMissingFoldersAndAPrivateFileWithExactlyTheBytes)
{
    TempFolder folder;
    auto target = folder / "a/b/store.json";
    ASSERT_TRUE(write_file_atomically(target, new_text));
    EXPECT_EQ(read_text(target), new_text);
#ifndef _WIN32 // Windows has no mode bits: the folder's access list applies
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
    EXPECT_EQ(files_in(target.parent_path()), 1u) << "no temporary file is left behind";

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

TEST(AtomicFile, ACrashAtAnyStepLeavesEitherTheOldOrTheNewFile)
{
    for (WriteStep crashing : all_write_steps) {
        SCOPED_TRACE(step_name(crashing));
        CrashFolder folder;
        auto target = folder / "store.json";
        write_text(target, old_text);

        // The child process dies in the middle of the write, without any clean-up.
        EXPECT_EXIT(
            {
                (void)write_file_atomically(target, new_text, [&](WriteStep step) -> Result<void> {
                    if (step == crashing)
                        std::_Exit(42);
                    return {};
                });
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(42), "");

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
#ifndef _WIN32 // the standard library makes no symbolic links on Windows
    fs::create_symlink(folder / "elsewhere/kept.json", folder / ".store.json.link12");
#endif

    auto removed = remove_stale_temporaries(target);
    ASSERT_TRUE(removed) << removed.error().message;
    EXPECT_EQ(*removed, 3u);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_EQ(read_text(target), old_text);
    EXPECT_TRUE(fs::is_directory(folder / ".store.json.folder"));
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(folder / ".store.json.link12"));
#endif
    EXPECT_EQ(read_text(folder / "elsewhere/kept.json"), "a file a link points to");
}

TEST(StaleTemporaries, TheTemporaryFileOfAWriteCutOffByACrashIsRemoved)
{
    CrashFolder folder;
    auto target = folder / "store.json";
    write_text(target, old_text);

    EXPECT_EXIT(
        {
            (void)write_file_atomically(target, new_text, [](WriteStep step) -> Result<void> {
                if (step == WriteStep::rename)
                    std::_Exit(42);
                return {};
            });
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(42), "");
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
