#pragma once

#include "bridge/bridge.hpp"
#include "host/service.hpp"

namespace orvane {

// "resources:close" {rid}: closes a handle of the calling page or of the whole program.
void add_resource_operations(bridge::Bridge& bridge);

// The page's handle operations, which every backend offers alike.
class ResourcesService final : public Service {
public:
    std::string_view name() const override { return "resources"; }
    Result<void> start(ServiceHost& host) override;
};

} // namespace orvane
