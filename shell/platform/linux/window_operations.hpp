#pragma once

#include <functional>

#include "bridge/bridge.hpp"
#include "platform/linux/main_window.hpp"

namespace orvane::gtk {

// The page's read-only window queries (and toggling maximize), answered on the main loop.
// `window` looks a window up by label; null when it does not exist.
void add_window_operations(bridge::Bridge& bridge, std::function<MainWindow*(std::string_view)> window);

} // namespace orvane::gtk
