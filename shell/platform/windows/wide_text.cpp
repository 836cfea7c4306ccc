#include "platform/windows/wide_text.hpp"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace orvane::windows {

namespace {

// The Win32 conversions count in int; text longer than that never reaches a Win32 call.
int checked_length(std::size_t size)
{
    if (size > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("text too long for a Win32 conversion");
    return static_cast<int>(size);
}

} // namespace

std::wstring to_wide(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int length = checked_length(utf8.size());
    // Without MB_ERR_INVALID_CHARS every invalid sequence becomes U+FFFD.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
    return wide;
}

std::string to_utf8(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int length = checked_length(utf16.size());
    // Without WC_ERR_INVALID_CHARS an unpaired surrogate becomes U+FFFD.
    const int needed = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, utf8.data(), needed, nullptr, nullptr);
    return utf8;
}

} // namespace orvane::windows
