/*
 * start() stores the event bus that on_second_start() later emits through, so it has to run first.
 */
#include "instance/single_instance_service.hpp"

#include "core/log.hpp"
#include "instance/deep_links.hpp"

namespace orvane {

Result<void> SingleInstanceService::start(ServiceHost& host)
{
    events_ = &host.events();
    return {};
}

void SingleInstanceService::on_second_start(AppHandle& app, std::span<const std::string> arguments,
                                            std::string_view)
{
    if (!app.focus_window("main"))
        log::warn("no main window");
    for (const auto& scheme : app.config().deep_link_schemes) {
        if (auto link = first_link_argument(arguments, scheme)) {
            (void)events_->emit(std::string(deep_link_event), Json::array({*link}));
            return;
        }
    }
}

} // namespace orvane
