#pragma once

namespace orvane::gtk {

// The page's end of the bridge (bridge/page_bridge.js), compiled in.
extern const char page_bridge_script[];

} // namespace orvane::gtk
