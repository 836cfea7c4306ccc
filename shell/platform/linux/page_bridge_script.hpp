#pragma once

namespace orvane::gtk {

// The page's end of the bridge (bridge/page_bridge.js), compiled in.
extern const char page_bridge_script[];

// The bridge's private end in its own script world (bridge/page_bridge_world.js), compiled in.
extern const char page_bridge_world_script[];

} // namespace orvane::gtk
