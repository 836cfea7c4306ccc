#pragma once

#include <filesystem>

#include "core/error.hpp"

namespace orvane {

enum class UserFolder {
    settings, // roaming: the settings store
    data,     // local: the cookie file, the web view's data
    cache,    // local and disposable: the web view's cache
};

// The program's per-user folders, each named after its identifier. Resolved in one place,
// by the platform backend, for every service that keeps files. Any thread.
class UserFolders {
public:
    virtual ~UserFolders() = default;
    // Fails when the desktop names no folder of that kind.
    virtual Result<std::filesystem::path> folder(UserFolder kind) const = 0;
};

} // namespace orvane
