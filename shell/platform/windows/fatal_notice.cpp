/*
 * Shows a fatal message in a modal dialog when nobody is likely to read it from standard error.
 */
#include "platform/windows/fatal_notice.hpp"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/windows/wide_text.hpp"

namespace orvane::windows {

bool fatal_dialog_wanted()
{
    if (const char* off = std::getenv("ORVANE_NO_DIALOGS"); off && std::string_view(off) == "1")
        return false;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // Without a standard error the dialog is the only place for the message.
    if (!error || error == INVALID_HANDLE_VALUE)
        return true;
    const DWORD kind = GetFileType(error);
    // Other kinds, such as a console, still get the dialog.
    return kind != FILE_TYPE_DISK && kind != FILE_TYPE_PIPE;
}

void show_fatal_notice(std::string_view line)
{
    if (!fatal_dialog_wanted())
        return;
    const std::wstring text = to_wide(line);
    MessageBoxW(nullptr, text.c_str(), L"Tarnwell Orvane", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace orvane::windows
