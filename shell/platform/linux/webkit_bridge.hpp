#pragma once

#include <memory>
#include <string>

#include <webkit/webkit.h>

#include "bridge/bridge.hpp"
#include "bridge/event_bus.hpp"
#include "platform/linux/gobject_ptr.hpp"
#include "platform/linux/webkit_page.hpp"

namespace orvane::gtk {

// Connects one web view to the bridge: receives the page's calls, answers them, and
// starts a fresh page (no handles, no subscriptions) whenever a new document commits.
// Main loop only.
class WebKitBridge {
public:
    WebKitBridge(WebKitWebView* view, std::string window_label, std::string origin, bridge::Bridge& bridge,
                 bridge::EventBus& events, Executor& main_loop);
    WebKitBridge(const WebKitBridge&) = delete;
    WebKitBridge& operator=(const WebKitBridge&) = delete;
    ~WebKitBridge();

    static constexpr const char* handler_name = "orvane";

    // Registers the message handler; call before the first load.
    static void prepare(WebKitUserContentManager* manager);

private:
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    void handle(JSCValue* value, WebKitScriptMessageReply* reply);
    void start_new_page();

    WebKitWebView* view_;
    std::string window_label_;
    std::string origin_;
    bridge::Bridge& bridge_;
    bridge::EventBus& events_;
    Executor& main_loop_;
    std::shared_ptr<WebKitPage> page_;
    SignalConnection message_connection_;
    SignalConnection load_connection_;
};

} // namespace orvane::gtk
