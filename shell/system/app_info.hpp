#pragma once

#include "bridge/bridge.hpp"
#include "core/shell_config.hpp"

namespace orvane {

// app:name, app:version, app:identifier, app:shell_version, app:installer_type.
void add_app_info_operations(bridge::Bridge& bridge, const ShellConfig& config);

} // namespace orvane
