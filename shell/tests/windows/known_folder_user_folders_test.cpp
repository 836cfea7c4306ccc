/*
 * Compares the folders that KnownFolderUserFolders names with the profile paths in the
 * environment, a source independent of the known-folder lookup. It also holds the class to
 * creating nothing and to refusing an empty identifier.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

#include "platform/windows/known_folder_user_folders.hpp"

namespace orvane::windows {
namespace {

// An unset variable becomes an empty path, since a path must not be built from a null pointer; the
// test then stops at its check for empty.
std::filesystem::path environment_folder(const wchar_t* name)
{
    const wchar_t* value = _wgetenv(name);
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

TEST(KnownFolderUserFolders, NameTheProfilesApplicationDataFoldersAfterTheIdentifier)
{
    const std::string identifier = "com.tarnwell.quickactions.test-" + std::to_string(GetCurrentProcessId());
    const KnownFolderUserFolders folders(identifier);
    const auto roaming = environment_folder(L"APPDATA");
    const auto local = environment_folder(L"LOCALAPPDATA");
    ASSERT_FALSE(roaming.empty());
    ASSERT_FALSE(local.empty());
    // Wine and Windows alike: C:\users\<user>\AppData\Roaming and ...\Local.
    EXPECT_EQ(roaming.filename(), L"Roaming");
    EXPECT_EQ(local.filename(), L"Local");

    struct Case {
        UserFolder kind;
        std::filesystem::path expected;
    };
    // The cache lies inside the data folder: for process 4711 it is
    // ...\Local\com.tarnwell.quickactions.test-4711\cache. Only the settings go to the roaming
    // profile.
    const Case cases[] = {
        {UserFolder::settings, roaming / identifier},
        {UserFolder::data, local / identifier},
        {UserFolder::cache, local / identifier / "cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        auto folder = folders.folder(c.kind);
        ASSERT_TRUE(folder) << folder.error().message;
        // Paths on Windows compare without regard to case.
        EXPECT_EQ(_wcsicmp(folder->c_str(), c.expected.lexically_normal().c_str()), 0)
            << folder->string() << " instead of " << c.expected.string();
        EXPECT_FALSE(std::filesystem::exists(*folder)) << "looking a folder up creates nothing";
    }
}

TEST(KnownFolderUserFolders, RefuseToNameAFolderWithoutAnIdentifier)
{
    // Joined with an empty name, the path would be the Roaming folder itself, which all programs
    // share.
    const KnownFolderUserFolders folders("");
    auto folder = folders.folder(UserFolder::settings);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, ErrorKind::invalid_argument);
}

} // namespace
} // namespace orvane::windows
