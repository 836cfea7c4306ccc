#pragma once

#include "core/shell_config.hpp"

namespace orvane::gtk {

// Builds the shell configuration on a thread of its own with an 8 MiB stack and waits
// for it. Stops the process when the thread cannot be created (fatal) or the build
// fails (exit code 101).
ShellConfig build_config_on_own_thread();

} // namespace orvane::gtk
