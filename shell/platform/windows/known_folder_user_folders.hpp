#pragma once

#include <filesystem>
#include <string>

#include "host/user_folders.hpp"

namespace orvane::windows {

// The per-user folders in the user's profile, as the shell's known folders name them, each
// followed by the program's identifier: settings in the roaming application data
// (%APPDATA%\<identifier>), data in the local application data (%LOCALAPPDATA%\<identifier>)
// and the disposable cache in a folder "cache" inside the data folder. Creates nothing.
// Any thread.
class KnownFolderUserFolders final : public UserFolders {
public:
    explicit KnownFolderUserFolders(std::string identifier);
    Result<std::filesystem::path> folder(UserFolder kind) const override;

private:
    std::string identifier_;
};

} // namespace orvane::windows
