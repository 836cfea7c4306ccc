#pragma once

#include <windows.h>

#include <WebView2.h>

#include <string>
#include <string_view>

#include "assets/asset_server.hpp"
#include "core/shell_config.hpp"
#include "platform/windows/com_callback.hpp"

namespace orvane::windows {

// Serves the embedded user interface under the shell's own origin: every request of the
// view to that origin is answered from memory, with the same headers as on the other
// platforms; none reaches the network. Main thread only; the view and the environment must
// outlive it.
class WebView2Assets {
public:
    WebView2Assets(ICoreWebView2* view, ICoreWebView2Environment* environment, const ShellConfig& config,
                   AssetLookup lookup);
    WebView2Assets(const WebView2Assets&) = delete;
    WebView2Assets& operator=(const WebView2Assets&) = delete;
    ~WebView2Assets();

private:
    void answer(ICoreWebView2WebResourceRequestedEventArgs* args) const;

    ICoreWebView2* view_;
    ICoreWebView2Environment* environment_;
    std::string origin_;
    AssetServer server_;
    EventRegistrationToken token_{};
};

// The path of a request to `origin` ("/12/alarm" of "http://tarnwell.localhost/12/alarm?x#y"),
// still percent-encoded; nullopt for an address outside the origin.
std::optional<std::string> request_path(std::string_view url, std::string_view origin);

} // namespace orvane::windows
