#pragma once

#include "host/shell.hpp"

namespace orvane {

// The program's services, each in its place of the start order.
ServiceRegistry program_services();

// Called once, when the window `main` exists and the event loop is ready.
Result<void> setup_app(AppHandle& app);

} // namespace orvane
