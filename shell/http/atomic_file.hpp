#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.hpp"

namespace orvane::http {

// Replaces `target` with `contents` so that a crash leaves the old file or the new one,
// never a mix: a temporary file beside it (mode 0600), flushed to disk, renamed over the
// target, then the folder synced. Any thread; callers serialise writes of one file.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view contents);

} // namespace orvane::http
