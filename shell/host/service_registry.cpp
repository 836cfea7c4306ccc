/*
 * Keeps services in an array indexed by slot. Starting and exiting share one counter of how far
 * the start got, so exit handlers run only for slots below it.
 */
#include "host/service_registry.hpp"

namespace orvane {

Result<void> ServiceRegistry::add(ServiceSlot slot, std::unique_ptr<Service> service)
{
    auto& place = services_.at(static_cast<std::size_t>(slot));
    if (place)
        return fail(ErrorKind::invalid_argument,
                    "service slot of " + std::string(place->name()) + " is already taken");
    place = std::move(service);
    return {};
}

Result<void> ServiceRegistry::start_all(ServiceHost& host)
{
    // The counter moves past empty slots and successful starts only: if slot 3 fails it stays 3,
    // exit_all covers slots 0 to 2, and another start_all resumes at 3.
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
