#pragma once

#include <functional>
#include <string_view>

#include "bridge/bridge.hpp"
#include "platform/windows/main_window.hpp"

namespace orvane::windows {

// The page's read-only window queries (and toggling maximize), answered on the main thread.
// `window` looks a window up by label; null when it does not exist. Sizes and positions are
// in physical pixels, as the other platforms answer them.
void add_window_operations(bridge::Bridge& bridge, std::function<MainWindow*(std::string_view)> window);

} // namespace orvane::windows
