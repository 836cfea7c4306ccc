#pragma once

#include <string_view>

namespace orvane {

// Ends the process at once after one line on standard error.
[[noreturn]] void fatal(std::string_view message);

// What else a backend shows of a fatal stop, once the line is on standard error (a program
// without a console shows it in a dialog). Gets the whole line; must not return to the
// failing code, only return. Set once at start, before any other thread runs.
using FatalNotice = void (*)(std::string_view line);
void set_fatal_notice(FatalNotice notice);

} // namespace orvane
