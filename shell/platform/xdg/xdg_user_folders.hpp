#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/user_folders.hpp"

namespace orvane::xdg {

// Reads one environment variable; nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment.
std::optional<std::string> process_environment(const char* name);

// The per-user folders as the XDG base directory rule names them, each followed by the
// program's identifier: settings in $XDG_CONFIG_HOME (else $HOME/.config), data in
// $XDG_DATA_HOME (else $HOME/.local/share), cache in $XDG_CACHE_HOME (else $HOME/.cache).
// A variable that is unset, empty or not absolute counts as unset. Any thread.
class XdgUserFolders final : public UserFolders {
public:
    explicit XdgUserFolders(std::string identifier, Environment environment = process_environment);
    Result<std::filesystem::path> folder(UserFolder kind) const override;

private:
    std::string identifier_;
    Environment environment_;
};

} // namespace orvane::xdg
