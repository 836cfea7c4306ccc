#pragma once

#include "bridge/bridge.hpp"
#include "bridge/event_bus.hpp"
#include "host/service.hpp"

namespace orvane {

// The page's event operations: event:listen {event, target, handler} → subscription id,
// event:unlisten {event, eventId}, event:emit {event, payload}, event:emit_to {target, event,
// payload}.
void add_event_operations(bridge::Bridge& bridge, bridge::EventBus& events);

// Offers the host's event bus to the page.
class EventsService final : public Service {
public:
    std::string_view name() const override { return "events"; }
    Result<void> start(ServiceHost& host) override;
};

} // namespace orvane
