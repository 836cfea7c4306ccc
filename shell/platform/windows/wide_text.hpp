#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::windows {

// The backend speaks UTF-8 at every interface and UTF-16 only inside Win32 calls. Both
// directions replace an invalid sequence (a stray byte, an unpaired surrogate) with U+FFFD
// instead of failing, so text from outside never stops a call. Any thread.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

// A path as UTF-8 text, for messages and the log (path::string() speaks the ANSI code page).
inline std::string utf8_path(const std::filesystem::path& path)
{
    return to_utf8(path.native());
}

} // namespace orvane::windows
