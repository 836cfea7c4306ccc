#include "bridge/navigation_rule.hpp"

#include "bridge/frame_rule.hpp"
#include "core/external_address.hpp"

namespace orvane::bridge {

namespace {

NavigationDecision leave_the_program(std::string_view url)
{
    if (auto address = address_for_default_handler(url))
        return {NavigationVerdict::hand_over, std::move(*address)};
    return {NavigationVerdict::drop, {}};
}

} // namespace

NavigationDecision decide_navigation(std::string_view url, std::string_view origin)
{
    if (may_load_in_frame(url, origin))
        return {NavigationVerdict::load, {}};
    return leave_the_program(url);
}

NavigationDecision decide_new_window(std::string_view url)
{
    return leave_the_program(url);
}

} // namespace orvane::bridge
