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
    // Main loop, after start. Looks the key up on a worker, ahead of the page's first read of
    // a protected value (see ValueProtector::look_up_key).
    void look_up_key_early();

private:
    std::unique_ptr<ValueProtector> protector_;
    Executor* workers_ = nullptr;
};

} // namespace orvane
