#pragma once

#include <span>
#include <string>
#include <string_view>

// The Windows command line as programs read it (CommandLineToArgvW and the C runtime), written
// here for the programs this one starts on Windows: the installer of an update, itself again.
// Plain text on every system, so that it is tested wherever the shell builds.
namespace orvane {

// One argument quoted for the Windows command line, so that CommandLineToArgvW and the C
// runtime's argument parser read it back as it was: left as it is unless it is empty or holds
// a space, tab, line feed, vertical tab or quotation mark; otherwise put in quotation marks,
// with each quotation mark inside escaped by a backslash and the backslashes just before a
// quotation mark (the closing one included) doubled.
std::string quote_windows_argument(std::string_view argument);

// The command line that starts `program` with `arguments`, every part quoted as above except
// the program's path, which is always put in quotation marks: the first word is read by
// other rules, without backslash escapes (a Windows path holds no quotation mark).
std::string windows_command_line(std::string_view program, std::span<const std::string> arguments);

} // namespace orvane
