#include "platform/windows/known_folder_user_folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/windows/wide_text.hpp"
#include "platform/windows/win32_error.hpp"
#include "platform/windows/win32_handle.hpp"

namespace orvane::windows {

namespace {

struct Rule {
    const KNOWNFOLDERID* known_folder;
    const wchar_t* below; // a folder inside the identifier's, or nothing
    const char* what;     // for the error
};

Rule rule_of(UserFolder kind)
{
    switch (kind) {
    case UserFolder::settings: return {&FOLDERID_RoamingAppData, nullptr, "settings"};
    case UserFolder::data: return {&FOLDERID_LocalAppData, nullptr, "data"};
    case UserFolder::cache: return {&FOLDERID_LocalAppData, L"cache", "cache"};
    }
    return {&FOLDERID_LocalAppData, nullptr, "data"};
}

} // namespace

KnownFolderUserFolders::KnownFolderUserFolders(std::string identifier) : identifier_(std::move(identifier)) {}

Result<std::filesystem::path> KnownFolderUserFolders::folder(UserFolder kind) const
{
    const Rule rule = rule_of(kind);
    if (identifier_.empty())
        return fail(ErrorKind::invalid_argument,
                    std::string("the program has no identifier to name its ") + rule.what + " folder");
    PWSTR found = nullptr;
    // Not created here: the writers create what they need.
    const HRESULT result = SHGetKnownFolderPath(*rule.known_folder, KF_FLAG_DONT_VERIFY, nullptr, &found);
    const CoTaskMemory<wchar_t> owned(found);
    if (FAILED(result) || !found || !*found)
        return fail(ErrorKind::not_found, std::string("the per-user ") + rule.what +
                                              " folder cannot be determined: " + system_error_text(result));
    std::filesystem::path folder = std::filesystem::path(found) / to_wide(identifier_);
    if (rule.below)
        folder /= rule.below;
    return folder.lexically_normal();
}

} // namespace orvane::windows
