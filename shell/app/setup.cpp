#include "app/setup.hpp"

#include "instance/deep_link_service.hpp"

namespace orvane {

namespace {

void add(ServiceRegistry& services, ServiceSlot slot, std::unique_ptr<Service> service)
{
    if (auto added = services.add(slot, std::move(service)); !added)
        fatal("error while running tarnwell orvane application: " + added.error().message);
}

} // namespace

// Each service lands in its fixed slot of the start order (see ServiceSlot): single
// instance, updater, URL opener, deep-link receiver, process control, operating-system
// information, HTTP client, settings store. The single-instance guard is the platform's
// own (it decides before any service starts).
void register_services(ServiceRegistry& services)
{
    add(services, ServiceSlot::deep_link, std::make_unique<DeepLinkService>());
}

Result<void> setup_app(AppHandle&)
{
    // The settings store is created here once it exists.
    return {};
}

} // namespace orvane
