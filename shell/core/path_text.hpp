#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

// File paths and UTF-8 text. Paths meet the rest of the shell as UTF-8 strings (the page's
// arguments, logs, error messages), while a path holds the system's own form: bytes on POSIX,
// UTF-16 on Windows, where std::filesystem's narrow conversions use the ANSI code page and
// throw on what it cannot hold. Every conversion between the two goes through these. Invalid
// sequences become U+FFFD; neither ever throws. Any thread.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

// The path without the extended-length prefix ("\\?\C:\...", "\\?\UNC\server\share\...")
// that Windows adds to the paths it resolves; others unchanged (all paths on POSIX). The
// prefix must go before a path is normalised or compared: the standard library reads it as
// no root at all.
std::filesystem::path without_extended_prefix(const std::filesystem::path& path);

// What two spellings of one absolute path have in common, for keys and comparisons: without
// the extended-length prefix, normalised, and on Windows with the system's separator and
// letters in one case (its file systems ignore case). Never a path to open.
std::filesystem::path::string_type path_identity(const std::filesystem::path& path);

// Whether a relative path names something on Windows that is no file of its folder: a part
// that is a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension: the
// device whatever the folder) or that holds a ":" (a stream of another file). Never on POSIX.
bool names_a_device_or_stream(const std::filesystem::path& relative);

} // namespace orvane
