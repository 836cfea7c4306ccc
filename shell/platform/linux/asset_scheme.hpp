#pragma once

#include <webkit/webkit.h>

#include "assets/asset_server.hpp"
#include "core/shell_config.hpp"

namespace orvane::gtk {

// Serves the embedded user interface under the shell's own origin: a custom scheme
// that WebKit treats as secure and CORS-enabled, so module scripts, fonts, local
// storage and WebCrypto behave as on an https page. Main loop only.
class AssetScheme {
public:
    AssetScheme(const ShellConfig& config, AssetLookup lookup);

    void register_on(WebKitWebContext* context);

private:
    static void on_request(WebKitURISchemeRequest* request, gpointer self);
    void answer(WebKitURISchemeRequest* request) const;

    std::string scheme_;
    AssetServer server_;
};

} // namespace orvane::gtk
