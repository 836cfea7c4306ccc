/*
 * Turns the process arguments into at most one stored link, which the event and the bridge answer
 * both carry as a one-element array.
 */
#include "instance/deep_link_service.hpp"

#include "instance/deep_links.hpp"

namespace orvane {

Result<void> DeepLinkService::start(ServiceHost& host)
{
    auto arguments = host.arguments();
    // subspan(1) is undefined on an empty span, so this check has to come first.
    if (!arguments.empty()) {
        if (auto link = startup_link(arguments.subspan(1), host.config().deep_link_schemes)) {
            current_ = std::vector<std::string>{*link};
            (void)host.events().emit(std::string(deep_link_event), Json::array({*link}));
        }
    }
    host.bridge().add("deep-link:get_current", bridge::RunOn::main_loop, [this](const bridge::CallContext&) {
        return current_ ? bridge::answer(Json(*current_)) : bridge::answer();
    });
    return {};
}

} // namespace orvane
