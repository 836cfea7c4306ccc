#pragma once

#include "bridge/bridge.hpp"
#include "secret/value_protector.hpp"

namespace orvane {

// store:protect {value} → protected text; store:unprotect {value} → plain text.
// Both run on the workers: the first use may wait for the desktop's secret store.
void add_protection_operations(bridge::Bridge& bridge, ValueProtector& protector);

} // namespace orvane
