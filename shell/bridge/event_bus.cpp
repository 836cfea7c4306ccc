/*
 * Keeps a list of event subscriptions and hands each emitted event to those that match. emit only
 * checks the name and posts a task to the main loop; deliver then runs there and sends to the
 * pages. Since the list is touched only on that loop, it needs no lock.
 */
#include "bridge/event_bus.hpp"

#include <algorithm>
#include <cctype>

#include "bridge/arguments.hpp"

namespace orvane::bridge {

EventBus::EventBus(Executor& main_loop) : main_loop_(main_loop) {}

bool EventBus::valid_name(std::string_view name)
{
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        // The cast keeps bytes above 127 in the range that isalnum accepts.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

Result<SubscriptionId> EventBus::listen(std::string event, std::optional<std::string> target,
                                        std::shared_ptr<Page> page, CallbackId handler)
{
    if (!valid_name(event))
        return fail(ErrorKind::invalid_argument, "invalid event name " + event);
    SubscriptionId id = next_id_++;
    subscriptions_.push_back({id, std::move(event), std::move(target), page, handler});
    return id;
}

bool EventBus::unlisten(std::string_view event, SubscriptionId id)
{
    return std::erase_if(subscriptions_, [&](const Subscription& s) { return s.id == id && s.event == event; }) > 0;
}

void EventBus::forget(const Page& page)
{
    // Subscriptions hold their page weakly, so this also sweeps out those of other pages that have
    // already died.
    std::erase_if(subscriptions_, [&](const Subscription& s) {
        auto subscriber = s.page.lock();
        return !subscriber || subscriber.get() == &page;
    });
}

Result<void> EventBus::emit(std::string event, Json payload, std::optional<std::string> target)
{
    if (!valid_name(event))
        return fail(ErrorKind::invalid_argument, "invalid event name " + event);
    // Listeners are matched when the task runs, not now. The task keeps a bare pointer to the bus,
    // so the bus must outlive it.
    main_loop_.post([this, event = std::move(event), payload = std::move(payload), target = std::move(target)] {
        deliver(event, payload, target);
    });
    return {};
}

void EventBus::deliver(const std::string& event, const Json& payload, const std::optional<std::string>& target)
{
    // Copy first: a handler may subscribe or unsubscribe while we deliver.
    auto matching = subscriptions_;
    for (const auto& subscription : matching) {
        if (subscription.event != event)
            continue;
        auto page = subscription.page.lock();
        if (!page)
            continue;
        // A target of "main" reaches subscriptions for "main" and those without a target, but not
        // one for "other".
        bool reaches = !target || !subscription.target || *subscription.target == *target;
        if (!reaches)
            continue;
        page->send(subscription.handler, Payload{Json{{"event", event}, {"id", subscription.id}, {"payload", payload}}});
    }
}

} // namespace orvane::bridge
