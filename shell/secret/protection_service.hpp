#pragma once

#include <memory>

#include "bridge/bridge.hpp"
#include "host/service.hpp"
#include "secret/value_protector.hpp"

namespace orvane {

// store:protect {value} → protected text; store:unprotect {value} → plain text.
// Both run on the workers: the first use may wait for the desktop's secret store.
void add_protection_operations(bridge::Bridge& bridge, ValueProtector& protector);

// Protects settings values under the key that the host's platform keeps.
class ProtectionService final : public Service {
public:
    std::string_view name() const override { return "value-protection"; }
    Result<void> start(ServiceHost& host) override;

private:
    std::unique_ptr<ValueProtector> protector_;
};

} // namespace orvane
