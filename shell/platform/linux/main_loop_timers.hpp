#pragma once

#include "core/timers.hpp"

namespace orvane::gtk {

// Timers of the GLib main loop: each waiting task is a timeout source of the default main
// context, and its task runs on the main loop. Any thread.
class MainLoopTimers final : public Timers {
public:
    Timer start(std::chrono::milliseconds delay, Task task) override;
};

} // namespace orvane::gtk
