#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.hpp"

namespace orvane {

// Creates a new folder that no other user can read, under the system's temporary folder (or
// `base` when given), named `prefix` followed by six letters or digits: on POSIX with mode
// 0700 (mkdtemp), on Windows in the user's own temporary folder, whose access list already
// keeps others out, created exclusively. The caller removes it. Any thread.
Result<std::filesystem::path> create_private_temporary_folder(std::string_view prefix,
                                                              const std::filesystem::path& base = {});

} // namespace orvane
