#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/service.hpp"

namespace orvane {

// Looks at the first instance's own arguments for a link of the program's scheme, keeps
// it as the current link and announces it. The announcement happens while the shell
// starts, before any page listens, so a program opened by a link starts at its usual
// first screen; the page can still ask for the link (deep-link:get_current).
class DeepLinkService final : public Service {
public:
    std::string_view name() const override { return "deep-link"; }
    Result<void> start(ServiceHost& host) override;

    // Main loop only.
    const std::optional<std::vector<std::string>>& current() const { return current_; }

private:
    std::optional<std::vector<std::string>> current_;
};

} // namespace orvane
