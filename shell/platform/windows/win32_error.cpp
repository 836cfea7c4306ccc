/*
 * Turns a Windows error code into one line of text, falling back to the bare hex code when the
 * system has no message for it.
 */
#include "platform/windows/win32_error.hpp"

#include <cstdio>

#include "platform/windows/wide_text.hpp"
#include "platform/windows/win32_handle.hpp"

namespace orvane::windows {

std::string system_error_text(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // FormatMessageW allocated the buffer, so it must be released with LocalFree.
    const LocalMemory<wchar_t> owned(text);
    std::wstring message(text ? text : L"", text ? length : 0);
    // System messages end in a line break, which would split a log line.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08lX", static_cast<unsigned long>(code));
    return message.empty() ? std::string(hex) : to_utf8(message) + " (" + hex + ")";
}

} // namespace orvane::windows
