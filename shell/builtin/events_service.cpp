/*
 * Connects the page's event operations to the event bus. Each handler turns the call's JSON into
 * an argument struct through the from_json overload beside it, calls the bus and turns the result
 * into an answer. The handlers keep references to the bus, so it must outlive their use.
 */
#include "builtin/events_service.hpp"

#include "bridge/arguments.hpp"

namespace orvane {

namespace {

// "any", or anything that is not a window's label, reaches every listener.
std::optional<std::string> target_of(const Json& target)
{
    // "main" yields the target "main"; "any", null or an object yields no target, which the bus
    // treats as every listener.
    if (target.is_string() && target.get<std::string>() != "any")
        return target.get<std::string>();
    return std::nullopt;
}

struct ListenArgs {
    std::string event;
    Json target;
    bridge::Id handler;
};

// Found by the JSON library through the argument's namespace when a handler calls
// get<ListenArgs>(), so it must stay in the same namespace as the struct.
void from_json(const Json& args, ListenArgs& out)
{
    bridge::read_optional(args, "event", out.event);
    bridge::read_optional(args, "target", out.target);
    bridge::read_required(args, "handler", out.handler);
}

struct UnlistenArgs {
    std::string event;
    std::optional<std::uint32_t> id; // a number that names no subscription leaves nothing to cancel
};

void from_json(const Json& args, UnlistenArgs& out)
{
    bridge::read_optional(args, "event", out.event);
    out.id = bridge::id_member(args, "eventId");
}

struct EmitArgs {
    std::string event;
    Json payload;
    Json target;
};

void from_json(const Json& args, EmitArgs& out)
{
    bridge::read_optional(args, "event", out.event);
    bridge::read_optional(args, "payload", out.payload);
    bridge::read_optional(args, "target", out.target);
}

bridge::Answer answer_of(const Result<void>& emitted)
{
    return emitted ? bridge::answer() : bridge::refuse(emitted.error());
}

} // namespace

void add_event_operations(bridge::Bridge& bridge, bridge::EventBus& events)
{
    using bridge::CallContext;
    using bridge::RunOn;
    bridge.add("event:listen", RunOn::main_loop, [&events](const CallContext& call) -> bridge::Answer {
        auto args = call.args.get<ListenArgs>();
        // The returned id is what the page must send back as eventId, together with the same event
        // name, to cancel the subscription.
        auto id = events.listen(args.event, target_of(args.target), call.page_ref, args.handler.value);
        if (!id)
            return bridge::refuse(id.error());
        return bridge::answer(*id);
    });
    bridge.add("event:unlisten", RunOn::main_loop, [&events](const CallContext& call) {
        auto args = call.args.get<UnlistenArgs>();
        // The result of unlisten is dropped, so cancelling an unknown or already cancelled
        // subscription still succeeds.
        if (args.id)
            events.unlisten(args.event, *args.id);
        return bridge::answer();
    });
    bridge.add("event:emit", RunOn::main_loop, [&events](const CallContext& call) {
        auto args = call.args.get<EmitArgs>();
        // A target in the arguments is ignored here. Success means the name was valid and the
        // event was queued, not that a listener has received it.
        return answer_of(events.emit(std::move(args.event), std::move(args.payload)));
    });
    bridge.add("event:emit_to", RunOn::main_loop, [&events](const CallContext& call) {
        auto args = call.args.get<EmitArgs>();
        return answer_of(events.emit(std::move(args.event), std::move(args.payload), target_of(args.target)));
    });
}

Result<void> EventsService::start(ServiceHost& host)
{
    add_event_operations(host.bridge(), host.events());
    return {};
}

} // namespace orvane
