/*
 * Reads the process's own arguments and program path, and builds command lines for others,
 * converting between UTF-16 at the Windows calls and UTF-8 for the quoting.
 */
#include "platform/windows/command_line.hpp"

#include <windows.h>

#include <shellapi.h>

#include "core/windows_command_line.hpp"
#include "platform/windows/wide_text.hpp"

namespace orvane::windows {

std::vector<std::string> process_arguments()
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (!arguments)
        return result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        result.push_back(to_utf8(arguments[i]));
    // The array and its strings are one block, so a single call frees them all, after the copies
    // are made.
    LocalFree(arguments);
    return result;
}

std::filesystem::path running_program_file()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A path that does not fit is cut and the full buffer size returned, so only a smaller
        // length is a whole path. Otherwise the buffer doubles: 260, 520, 1040 characters.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2);
    }
}

std::wstring quote_argument(std::wstring_view argument)
{
    return to_wide(quote_windows_argument(to_utf8(argument)));
}

std::wstring command_line_of(std::span<const std::string> arguments)
{
    std::wstring line;
    for (const auto& argument : arguments) {
        if (!line.empty())
            line.push_back(L' ');
        line += to_wide(quote_windows_argument(argument));
    }
    return line;
}

} // namespace orvane::windows
