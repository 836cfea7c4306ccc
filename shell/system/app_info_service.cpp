/*
 * Registers the app:* operations on the main loop, each with an answer worked out once at start.
 * The handlers own their values, so later calls do not read the configuration again.
 */
#include "system/app_info_service.hpp"

#include "core/build_settings.hpp"

namespace orvane {

void add_app_info_operations(bridge::Bridge& bridge, const ShellConfig& config)
{
    auto constant = [&bridge](std::string command, Json value) {
        bridge.add(std::move(command), bridge::RunOn::main_loop,
                   [value = std::move(value)](const bridge::CallContext&) { return bridge::answer(value); });
    };
    const auto& v = config.version;
    constant("app:name", config.product_name);
    // A version with major 1, minor 4 and patch 0 is answered as "1.4.0".
    constant("app:version", std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch));
    constant("app:identifier", config.identifier);
    constant("app:shell_version", std::string(build_settings::shell_version));
    // An empty installer type is answered as JSON null, so the page can tell it from a name.
    constant("app:installer_type", build_settings::installer_type.empty() ? Json()
                                                                          : Json(std::string(build_settings::installer_type)));
}

Result<void> AppInfoService::start(ServiceHost& host)
{
    add_app_info_operations(host.bridge(), host.config());
    return {};
}

} // namespace orvane
