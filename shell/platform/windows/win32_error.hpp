#pragma once

#include <windows.h>

#include <string>

namespace orvane::windows {

// Windows' own text for an error code (GetLastError's or an HRESULT), with the code in hex:
// "Access is denied. (0x00000005)". Any thread.
std::string system_error_text(DWORD code);
inline std::string system_error_text(HRESULT result)
{
    return system_error_text(static_cast<DWORD>(result));
}

} // namespace orvane::windows
