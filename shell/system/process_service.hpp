#pragma once

#include "host/service.hpp"

namespace orvane {

// process:restart — the program ends as usual (every exit handler runs, the settings are
// saved) and starts again with the same arguments.
class ProcessService final : public Service {
public:
    std::string_view name() const override { return "process"; }
    Result<void> start(ServiceHost& host) override;
};

} // namespace orvane
