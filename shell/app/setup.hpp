#pragma once

#include "host/shell.hpp"

namespace orvane {

// Adds the shell services to the registry; each lands in its fixed slot of the start order.
void register_services(ServiceRegistry& services);

// Called once, when the window `main` exists and the event loop is ready.
Result<void> setup_app(AppHandle& app);

} // namespace orvane
