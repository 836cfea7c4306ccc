#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace orvane::store {

// Reads one environment variable; nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment.
std::optional<std::string> process_environment(const char* name);

// The per-user folder of the program's settings: "$XDG_CONFIG_HOME/<identifier>", with
// "$HOME/.config" in place of XDG_CONFIG_HOME when that is unset, empty or not absolute.
// Fails when neither variable names an absolute folder, or without an identifier.
Result<std::filesystem::path> user_settings_folder(std::string_view identifier,
                                                   const Environment& environment = process_environment);

} // namespace orvane::store
