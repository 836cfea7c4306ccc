#pragma once

#include "host/service.hpp"

namespace orvane {

// Hands web, mail and telephone addresses to the desktop's default programs (the checks of
// core/external_address.hpp: a mail address loses its attachments), and injects the
// link-click script that sends new-window links there.
//
// "opener:reveal_item_in_dir" {path: string} → null, once the desktop's file manager has been
//     asked to show the file or folder selected in its folder (or, without one that offers it,
//     the folder has been opened with the default program). The path must be absolute and
//     name something that exists: "reveal_item_in_dir needs an absolute path, not <path>",
//     "<path> does not exist".
class UrlOpenerService final : public Service {
public:
    std::string_view name() const override { return "url-opener"; }
    Result<void> start(ServiceHost& host) override;
};

} // namespace orvane
