#pragma once

#include <functional>
#include <string_view>

#include "core/error.hpp"
#include "core/fatal.hpp"
#include "host/service_registry.hpp"
#include "core/shell_config.hpp"

namespace orvane {

// The running program as the setup hook and the services see it. Main loop only.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    virtual const ShellConfig& config() const = 0;
    // Whether a window with this label exists.
    virtual bool has_window(std::string_view label) const = 0;
    // Asks the window to take the keyboard focus; acts only when it is visible and not
    // minimized (a minimized window stays minimized). False when there is no such window.
    virtual bool focus_window(std::string_view label) = 0;
};

using SetupHook = std::function<Result<void>(AppHandle&)>;

// Starts the shell: builds the configuration, starts the services, opens the window
// `main`, runs the setup hook and then the event loop. Returns the process's exit
// code when the program ends. Implemented by the platform backend.
int run_shell(int argc, char** argv, ServiceRegistry services, SetupHook setup);

} // namespace orvane
