/*
 * Decides what happens to an address the page wants to open. Navigations are first tested against
 * the frame rule; what fails it, and every new window, goes through one shared check that yields
 * either an address for the desktop or a refusal.
 */
#include "bridge/navigation_rule.hpp"

#include "bridge/frame_rule.hpp"
#include "core/external_address.hpp"
#include "core/log.hpp"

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

void open_new_window_outside(std::string_view url, const std::function<void(const std::string&)>& hand_over)
{
    auto decision = decide_new_window(url);
    if (decision.verdict == NavigationVerdict::hand_over) {
        // The log gets the loggable form of the requested address, while hand_over gets the
        // decision's address, which may differ from it.
        log::info("a new window for {} opens on the desktop instead", loggable_address(url));
        hand_over(decision.address);
        return;
    }
    log::warn("refused a new window for {}", loggable_address(url));
}

} // namespace orvane::bridge
