#pragma once

#include <span>
#include <string>
#include <string_view>

#include "bridge/event_bus.hpp"
#include "host/shell.hpp"

namespace orvane {

// What the running instance does when the program is started again: bring the window
// `main` forward and pass the first link of the program's scheme to the page. The second
// start's working folder is not used. Main loop only.
void handle_second_start(AppHandle& app, bridge::EventBus& events, std::span<const std::string> arguments,
                         std::string_view working_folder);

} // namespace orvane
