#pragma once

#include "host/service.hpp"

namespace orvane {

// Hands web, mail and telephone addresses to the desktop's default programs (the checks of
// core/external_address.hpp: a mail address loses its attachments), and injects the
// link-click script that sends new-window links there.
class UrlOpenerService final : public Service {
public:
    std::string_view name() const override { return "url-opener"; }
    Result<void> start(ServiceHost& host) override;
};

} // namespace orvane
