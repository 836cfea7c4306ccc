#pragma once

#include <string>
#include <string_view>

namespace orvane::windows {

// The page's end of the bridge (bridge/page_bridge.js), compiled in.
extern const char page_bridge_script[];

// The bridge's private end under WebView2 (page_bridge_webview2.js), compiled in.
extern const char page_bridge_webview2_script[];

// WebView2 runs a document-start script in every frame: `source` wrapped so that it runs
// only in the top-level document of `origin`, as the shell's page scripts must. What it
// tests is read before any script of the page exists.
std::string for_shell_documents(std::string_view source, std::string_view origin);

} // namespace orvane::windows
