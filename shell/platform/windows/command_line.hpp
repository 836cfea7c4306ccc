#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::windows {

// The process's arguments as Windows hands them over (CommandLineToArgvW of the command
// line), program path first, in UTF-8. The C runtime's argv would be in the ANSI code page.
std::vector<std::string> process_arguments();

// The file this process runs (GetModuleFileNameW); empty when it cannot be read.
std::filesystem::path running_program_file();

// One argument written so that CommandLineToArgvW (and the C runtime) reads it back
// unchanged: as it is when it needs no quotes, otherwise in quotes with the backslashes
// before a quote doubled. UTF-16 in, UTF-16 out.
std::wstring quote_argument(std::wstring_view argument);

// The command line that starts a program with these arguments (program path first).
std::wstring command_line_of(std::span<const std::string> arguments);

} // namespace orvane::windows
