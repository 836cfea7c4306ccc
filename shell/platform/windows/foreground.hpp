#pragma once

#include <windows.h>

namespace orvane::windows {

// Brings a visible window that is not minimized to the foreground. Windows lets a program
// take the foreground only in some situations; when it refuses, a press and release of the
// left Alt key (as the input of this program) makes it give way, and the request is made once
// more. A hidden window stays hidden and a minimized one stays minimized: neither is shown
// or restored. Whether the window is the foreground window afterwards; nothing else is
// reported, since a refusal is no fault of the program. Main thread (the window's).
bool bring_to_foreground(HWND window);

} // namespace orvane::windows
