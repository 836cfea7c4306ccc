/*
 * Turns text that Windows allocates into UTF-8 strings and frees it with the allocator's own
 * counterpart.
 */
#include "platform/windows/com_callback.hpp"

#include <objbase.h>

#include <spdlog/fmt/fmt.h>

#include "platform/windows/wide_text.hpp"

namespace orvane::windows {

std::string take_string(LPWSTR text)
{
    if (!text)
        return {};
    std::string result = to_utf8(text);
    CoTaskMemFree(text);
    return result;
}

std::string describe_hresult(HRESULT result)
{
    LPWSTR buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer in buffer, hence the cast; IGNORE_INSERTS
    // leaves placeholders such as %1 alone, as there are no arguments for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(result), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text = length ? to_utf8(std::wstring_view(buffer, length)) : std::string("unknown error");
    if (buffer)
        LocalFree(buffer);
    // System messages usually end in a line break, which would separate the number from its text.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return fmt::format("{} (0x{:08X})", text, static_cast<unsigned long>(result));
}

} // namespace orvane::windows
