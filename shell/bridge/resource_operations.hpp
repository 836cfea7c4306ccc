#pragma once

#include "bridge/bridge.hpp"

namespace orvane::bridge {

// "resources:close" {rid}: closes a handle of the calling page or of the whole program.
void add_resource_operations(Bridge& bridge);

} // namespace orvane::bridge
