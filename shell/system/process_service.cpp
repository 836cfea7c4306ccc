/*
 * Registers process:restart, which asks the host for a restart and then answers without a value.
 */
#include "system/process_service.hpp"

namespace orvane {

Result<void> ProcessService::start(ServiceHost& host)
{
    host.bridge().add("process:restart", bridge::RunOn::main_loop, [&host](const bridge::CallContext&) {
        host.request_restart();
        return bridge::answer();
    });
    return {};
}

} // namespace orvane
