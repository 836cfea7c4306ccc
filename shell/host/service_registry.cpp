/*
 * Services are slotted by name into a vector parallel to the start order, and one counter,
 * advanced while starting, bounds which of them get their exit handler.
 */
#include "host/service_registry.hpp"

#include <algorithm>

namespace orvane {

// The slot count is read from the member, since the parameter is moved from by then; start_order_
// must stay declared before services_.
ServiceRegistry::ServiceRegistry(std::vector<std::string> start_order)
    : start_order_(std::move(start_order)), services_(start_order_.size())
{
}

Result<void> ServiceRegistry::add(std::unique_ptr<Service> service)
{
    const auto place = std::ranges::find(start_order_, service->name());
    if (place == start_order_.end())
        return fail(ErrorKind::invalid_argument,
                    "the start order has no place for service " + std::string(service->name()));
    auto& slot = services_[static_cast<std::size_t>(place - start_order_.begin())];
    if (slot)
        return fail(ErrorKind::invalid_argument,
                    "service slot of " + std::string(slot->name()) + " is already taken");
    slot = std::move(service);
    return {};
}

Result<void> ServiceRegistry::start_all(ServiceHost& host)
{
    // The counter passes only empty slots and successful starts: if place 2 fails, started_ stays
    // 2 and exit_all covers places 0 and 1.
    for (; started_ < services_.size(); ++started_) {
        auto& service = services_[started_];
        if (!service)
            continue;
        if (auto started = service->start(host); !started)
            return fail(started.error().kind,
                        "service " + std::string(service->name()) + ": " + started.error().message);
    }
    return {};
}

void ServiceRegistry::exit_all()
{
    for (std::size_t i = 0; i < started_ && i < services_.size(); ++i)
        if (services_[i])
            services_[i]->on_exit();
}

} // namespace orvane
