#include "app/setup.hpp"

namespace orvane {

void register_services(ServiceRegistry&)
{
    // Start order: single instance, updater, URL opener, deep-link receiver, process
    // control, operating-system information, HTTP client, settings store
    // (see ServiceSlot). No service is built yet.
}

Result<void> setup_app(AppHandle&)
{
    // The settings store is created here once it exists.
    return {};
}

} // namespace orvane
