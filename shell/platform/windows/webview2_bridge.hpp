#pragma once

#include <windows.h>

#include <WebView2.h>

#include <memory>
#include <string>

#include "bridge/bridge.hpp"
#include "bridge/document_gate.hpp"
#include "bridge/event_bus.hpp"
#include "platform/windows/webview2_page.hpp"

namespace orvane::windows {

// Connects the WebView2 view to the bridge: receives the page's calls, answers them, and
// starts a fresh page (no handles, no subscriptions, a new secret) whenever a new document
// starts loading. Only the top-level document's messages reach this handler (a frame's go to
// the frame, which nothing here listens to); each one's sender must be one of the program's
// own documents, and each call must carry the document's secret. Main thread only.
class WebView2Bridge {
public:
    // `view` must outlive this object.
    WebView2Bridge(ICoreWebView2* view, std::string window_label, std::string origin, bridge::DocumentGate gate,
                   bridge::Bridge& bridge, bridge::EventBus& events, Executor& main_loop);
    WebView2Bridge(const WebView2Bridge&) = delete;
    WebView2Bridge& operator=(const WebView2Bridge&) = delete;
    ~WebView2Bridge();

private:
    void handle(ICoreWebView2WebMessageReceivedEventArgs* args);
    void introduce(const std::string& source);
    void start_new_page();

    ICoreWebView2* view_;
    std::string window_label_;
    std::string origin_;
    bridge::Bridge& bridge_;
    bridge::EventBus& events_;
    Executor& main_loop_;
    std::shared_ptr<WebView2Page> page_;
    bridge::DocumentGate gate_;
    EventRegistrationToken message_token_{};
    EventRegistrationToken loading_token_{};
};

} // namespace orvane::windows
