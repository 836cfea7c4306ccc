#include <windows.h>

#include <string>

#include "system/os_values.hpp"

namespace orvane {

namespace {

// GetVersionEx answers with the version named in the program's manifest, not the system's;
// the kernel's own call does not.
std::string windows_version()
{
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // A function pointer of another type: the one portable way to call what GetProcAddress finds.
    auto get_version = ntdll ? reinterpret_cast<GetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                             : nullptr;
    if (!get_version || get_version(&info) != 0)
        return "";
    return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
           std::to_string(info.dwBuildNumber);
}

std::string current_locale()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    std::string tag;
    // Locale names are BCP 47 tags in ASCII ("de-DE"); the invariant locale has none.
    for (int i = 0; i + 1 < length; ++i)
        tag += static_cast<char>(name[i] < 0x80 ? name[i] : L'?');
    return tag;
}

} // namespace

OsValues read_os_values()
{
    return OsValues{
        .eol = "\r\n",
        .type = "windows",
        .platform = "windows",
        .family = "windows",
        .version = windows_version(),
        .arch = "x86_64",
        .exe_extension = "exe",
        .locale = current_locale(),
    };
}

} // namespace orvane
