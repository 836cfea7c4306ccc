#pragma once

namespace orvane {

// system/link_click.js, compiled in.
extern const char link_click_script[];

} // namespace orvane
