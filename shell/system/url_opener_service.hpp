#pragma once

#include "host/service.hpp"
#include "core/url_scope.hpp"

namespace orvane {

// Hands web, mail and telephone addresses to the desktop's default programs, and injects
// the link-click script that sends new-window links there.
class UrlOpenerService final : public Service {
public:
    std::string_view name() const override { return "url-opener"; }
    Result<void> start(ServiceHost& host) override;

    static const UrlScope& scope();
};

} // namespace orvane
