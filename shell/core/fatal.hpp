#pragma once

#include <string_view>

namespace orvane {

// Ends the process at once after one line on standard error.
[[noreturn]] void fatal(std::string_view message);

} // namespace orvane
