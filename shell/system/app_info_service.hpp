#pragma once

#include "bridge/bridge.hpp"
#include "core/shell_config.hpp"
#include "host/service.hpp"

namespace orvane {

// app:name, app:version, app:identifier, app:shell_version, app:installer_type.
void add_app_info_operations(bridge::Bridge& bridge, const ShellConfig& config);

// Tells the page which program it runs in, from the shell's configuration.
class AppInfoService final : public Service {
public:
    std::string_view name() const override { return "app-info"; }
    Result<void> start(ServiceHost& host) override;
};

} // namespace orvane
