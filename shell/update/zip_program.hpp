#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace orvane::update {

// Whether the bytes start like a ZIP archive (a local file header, or the end record of an
// empty archive).
bool looks_like_zip(std::string_view bytes);

// The contents of the first file entry of the ZIP archive whose last path segment is
// program_name, read with libzip from memory. Fails for an archive libzip cannot open,
// for no such entry, for an entry larger than max_size and for one that does not read
// back whole (bad checksum, truncated data). Any thread.
Result<std::string> read_program_from_zip(std::string_view archive, std::string_view program_name,
                                          std::size_t max_size);

// A file entry read from a ZIP archive: its last path segment and its contents.
struct ZipEntry {
    std::string name;
    std::string contents;
};

// Like read_program_from_zip, for the first file entry whose last path segment `matches`;
// `what` names it in the failures ("the installer in the ZIP archive ..."), and `missing` is
// the failure when no entry matches. Any thread.
Result<ZipEntry> read_file_from_zip(std::string_view archive, const std::function<bool(std::string_view)>& matches,
                                    std::string_view what, std::string_view missing, std::size_t max_size);

} // namespace orvane::update
