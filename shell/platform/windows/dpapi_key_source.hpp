#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "host/protection_key_source.hpp"
#include "host/user_folders.hpp"

namespace orvane::windows {

// Keeps the settings protection key in a file of the local application data folder, sealed
// with Windows' data protection (CryptProtectData) for the current user account: only this
// user, signed in, can open it. The file is written once, atomically, when the first key is
// made. A file that does not open (another account's, damaged, cut short) is refused and never
// replaced: every protected setting needs the key it holds. Any thread; serialised within the
// process.
class DpapiKeySource final : public ProtectionKeySource {
public:
    // The key file "settings.key" in the folder of UserFolder::data, looked up at each use.
    explicit DpapiKeySource(const UserFolders& folders);
    // The key file at a path of the caller's.
    explicit DpapiKeySource(std::filesystem::path key_file);

    Result<ProtectionKey> load_or_create() override;
    Result<std::optional<ProtectionKey>> look_up() override;

    static constexpr const char* key_file_name = "settings.key";

private:
    Result<std::filesystem::path> key_file() const;
    Result<std::optional<ProtectionKey>> read_key(const std::filesystem::path& file) const;

    const UserFolders* folders_ = nullptr;
    std::filesystem::path key_file_;
    std::mutex mutex_;
};

// The sealing itself, with the program's own entropy and description. Any thread.
Result<std::string> protect_for_this_user(std::string_view plain);
Result<ProtectionKey> unprotect_for_this_user(std::string_view sealed);

} // namespace orvane::windows
