#include "core/windows_command_line.hpp"

namespace orvane {

std::string quote_windows_argument(std::string_view argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quotation mark: there each one is doubled, and the
        // mark itself is escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quotation mark follows: the backslashes before it are doubled too.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string windows_command_line(std::string_view program, std::span<const std::string> arguments)
{
    std::string line = "\"" + std::string(program) + "\"";
    for (const auto& argument : arguments)
        line += " " + quote_windows_argument(argument);
    return line;
}

} // namespace orvane
