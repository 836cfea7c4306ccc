/*
 * Focuses the window, then emits at most one link event; a missing window is only logged.
 */
#include "instance/second_start.hpp"

#include "core/log.hpp"
#include "instance/deep_links.hpp"

namespace orvane {

void handle_second_start(AppHandle& app, bridge::EventBus& events, std::span<const std::string> arguments,
                         std::string_view)
{
    if (!app.focus_window("main"))
        log::warn("no main window");
    for (const auto& scheme : app.config().deep_link_schemes) {
        if (auto link = first_link_argument(arguments, scheme)) {
            (void)events.emit(std::string(deep_link_event), Json::array({*link}));
            return;
        }
    }
}

} // namespace orvane
