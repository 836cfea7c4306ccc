#include "platform/windows/command_line.hpp"

#include <windows.h>

#include <shellapi.h>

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
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2);
    }
}

std::wstring quote_argument(std::wstring_view argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(argument);
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes mean themselves except before a quote, where each needs a partner.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // The closing quote follows: the backslashes before it are doubled as well.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring command_line_of(std::span<const std::string> arguments)
{
    std::wstring line;
    for (const auto& argument : arguments) {
        if (!line.empty())
            line.push_back(L' ');
        line += quote_argument(to_wide(argument));
    }
    return line;
}

} // namespace orvane::windows
