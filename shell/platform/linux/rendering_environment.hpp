#pragma once

namespace orvane::gtk {

// Looks at the machine's render nodes and the ORVANE_RENDERING setting and, for the software
// path, sets the environment that GTK and the web processes read. Call first thing in main,
// before GTK starts.
void choose_rendering_for_this_machine();

} // namespace orvane::gtk
