#pragma once

#include <memory>
#include <string>

#include <webkit/webkit.h>

#include "bridge/bridge.hpp"
#include "bridge/document_gate.hpp"
#include "bridge/event_bus.hpp"
#include "platform/linux/gobject_ptr.hpp"
#include "platform/linux/webkit_page.hpp"

namespace orvane::gtk {

// Connects one web view to the bridge: receives the page's calls, answers them, and
// starts a fresh page (no handles, no subscriptions, a new secret) whenever a new document
// commits. Only the program's own top-level document reaches the message handler (it lives
// in a script world of its own), and only its calls carry the document's secret.
// Main loop only.
class WebKitBridge {
public:
    WebKitBridge(WebKitWebView* view, std::string window_label, std::string origin, bridge::DocumentGate gate,
                 bridge::Bridge& bridge, bridge::EventBus& events, Executor& main_loop);
    WebKitBridge(const WebKitBridge&) = delete;
    WebKitBridge& operator=(const WebKitBridge&) = delete;
    ~WebKitBridge();

    static constexpr const char* handler_name = "orvane";
    // The script world of the bridge's private end; the page's own scripts run in another.
    static constexpr const char* script_world = "tarnwell-bridge";

    // Registers the message handler and the bridge's end in its world, for the top-level
    // documents of `origin` only; call before the first load.
    static void prepare(WebKitUserContentManager* manager, const std::string& origin);

private:
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    void handle(JSCValue* value, WebKitScriptMessageReply* reply);
    void introduce(JSCValue* message, WebKitScriptMessageReply* reply);
    void start_new_page();

    WebKitWebView* view_;
    std::string window_label_;
    std::string origin_;
    bridge::Bridge& bridge_;
    bridge::EventBus& events_;
    Executor& main_loop_;
    std::shared_ptr<WebKitPage> page_;
    bridge::DocumentGate gate_;
    SignalConnection message_connection_;
    SignalConnection load_connection_;
};

} // namespace orvane::gtk
