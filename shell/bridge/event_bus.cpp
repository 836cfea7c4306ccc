#include "bridge/event_bus.hpp"

#include <algorithm>
#include <cctype>

#include "bridge/arguments.hpp"

namespace orvane::bridge {

EventBus::EventBus(Executor& main_loop) : main_loop_(main_loop) {}

bool EventBus::valid_name(std::string_view name)
{
    return !name.empty() && std::ranges::all_of(name, [](char c) {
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
    std::erase_if(subscriptions_, [&](const Subscription& s) {
        auto subscriber = s.page.lock();
        return !subscriber || subscriber.get() == &page;
    });
}

Result<void> EventBus::emit(std::string event, Json payload, std::optional<std::string> target)
{
    if (!valid_name(event))
        return fail(ErrorKind::invalid_argument, "invalid event name " + event);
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
        bool reaches = !target || !subscription.target || *subscription.target == *target;
        if (!reaches)
            continue;
        page->send(subscription.handler, Payload{Json{{"event", event}, {"id", subscription.id}, {"payload", payload}}});
    }
}

namespace {

std::optional<std::string> target_of(const Json& args)
{
    auto target = args.value("target", Json());
    if (target.is_string() && target.get<std::string>() != "any")
        return target.get<std::string>();
    return std::nullopt;
}

} // namespace

void EventBus::add_operations(Bridge& bridge)
{
    bridge.add("event:listen", RunOn::main_loop, [this](const CallContext& call) -> Answer {
        auto event = call.args.value("event", std::string());
        auto handler = id_member(call.args, "handler");
        if (!handler)
            return refuse("event:listen needs a handler");
        auto id = listen(event, target_of(call.args), call.page_ref, *handler);
        if (!id)
            return refuse(id.error().message);
        return answer(*id);
    });
    bridge.add("event:unlisten", RunOn::main_loop, [this](const CallContext& call) -> Answer {
        // An id that names no subscription leaves nothing to cancel.
        if (auto id = id_member(call.args, "eventId"))
            unlisten(call.args.value("event", std::string()), *id);
        return answer();
    });
    auto emit_operation = [this](bool targeted) {
        return [this, targeted](const CallContext& call) -> Answer {
            auto target = targeted ? target_of(call.args) : std::nullopt;
            auto emitted = emit(call.args.value("event", std::string()), call.args.value("payload", Json()), target);
            if (!emitted)
                return refuse(emitted.error().message);
            return answer();
        };
    };
    bridge.add("event:emit", RunOn::main_loop, emit_operation(false));
    bridge.add("event:emit_to", RunOn::main_loop, emit_operation(true));
}

} // namespace orvane::bridge
