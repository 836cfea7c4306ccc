/*
 * Carries calls from a web view's page to the bridge and the answers back. prepare() puts the
 * message handler and the script into a private script world; the constructor then connects the
 * signals. In handle() a message takes one of two paths: an introduction gets the document's
 * secret from the gate at once, while other messages must pass decode_call() before bridge_.call()
 * runs them and answers through a callback. A committed load replaces page_ and renews the gate in
 * one step, so that page and secret belong to the same document.
 */
#include "platform/linux/webkit_bridge.hpp"

#include <sodium.h>

#include "bridge/call_message.hpp"
#include "core/external_address.hpp"
#include "core/log.hpp"
#include "platform/linux/page_bridge_script.hpp"

namespace orvane::gtk {

namespace {

// WebKit gives a null address while nothing has been loaded; callers see an empty string then.
std::string current_uri(WebKitWebView* view)
{
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

// A missing property reads as undefined and gives an empty string, just as a number or an object
// does: nothing is coerced to text.
std::string string_property(JSCValue* object, const char* name)
{
    auto property = adopt(jsc_value_object_get_property(object, name));
    if (!jsc_value_is_string(property.get()))
        return {};
    GCharPtr text(jsc_value_to_string(property.get()));
    return text.get();
}

// Only the boolean itself counts: 1 or "true" gives false.
bool is_true(JSCValue* object, const char* name)
{
    auto property = adopt(jsc_value_object_get_property(object, name));
    return jsc_value_is_boolean(property.get()) && jsc_value_to_boolean(property.get());
}

void finish(WebKitScriptMessageReply* reply, JSCContext* context, const bridge::Answer& result)
{
    if (!result) {
        webkit_script_message_reply_return_error_message(reply, result.error().message.c_str());
        return;
    }
    auto text = envelope_of(*result);
    auto value = adopt(jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

} // namespace

void WebKitBridge::prepare(WebKitUserContentManager* manager, const std::string& origin)
{
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, script_world);
    const std::string allowed = origin + "/*";
    const char* allow_list[] = {allowed.c_str(), nullptr};
    CHandle<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new_for_world(
        page_bridge_world_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        script_world, allow_list, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

WebKitBridge::WebKitBridge(WebKitWebView* view, std::string window_label, std::string origin,
                           bridge::DocumentGate gate, bridge::Bridge& bridge, bridge::EventBus& events,
                           Executor& main_loop)
    : view_(view), window_label_(std::move(window_label)), origin_(std::move(origin)), bridge_(bridge),
      events_(events), main_loop_(main_loop), gate_(std::move(gate))
{
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
    std::string signal = std::string("script-message-with-reply-received::") + handler_name;
    message_connection_ = SignalConnection(manager, g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this));
    load_connection_ = SignalConnection(view_, g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this));
    start_new_page();
}

WebKitBridge::~WebKitBridge()
{
    // Others may still hold the page, so dropping our pointer is not enough: retiring it makes it
    // discard what they send later.
    if (page_) {
        events_.forget(*page_);
        page_->retire();
    }
}

void WebKitBridge::start_new_page()
{
    if (page_) {
        events_.forget(*page_);
        page_->retire();
    }
    page_ = std::make_shared<WebKitPage>(view_, window_label_, origin_, main_loop_);
    gate_.renew();
}

void WebKitBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    // Until the commit the old document is still in place, so the earlier load events must not cut
    // it off.
    if (event == WEBKIT_LOAD_COMMITTED)
        static_cast<WebKitBridge*>(self)->start_new_page();
}

gboolean WebKitBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self)
{
    static_cast<WebKitBridge*>(self)->handle(value, reply);
    return TRUE;
}

void WebKitBridge::handle(JSCValue* value, WebKitScriptMessageReply* raw_reply)
{
    if (jsc_value_is_object(value) && is_true(value, "introduce")) {
        introduce(value, raw_reply);
        return;
    }
    // The answer may come after the signal handler has returned, so the reply and the context each
    // get a reference of their own, released with the last copy of the callback.
    auto reply = std::shared_ptr<WebKitScriptMessageReply>(webkit_script_message_reply_ref(raw_reply),
                                                           FreeWith<webkit_script_message_reply_unref>{});
    auto context = std::shared_ptr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))),
                                               FreeWith<g_object_unref>{});

    bridge::CallMessage message;
    if (jsc_value_is_object(value)) {
        message.command = string_property(value, "command");
        message.secret = string_property(value, "secret");
        message.args = string_property(value, "args");
    }
    const std::string document_url = current_uri(view_);
    auto call = bridge::decode_call(message, gate_, document_url);
    if (!call) {
        log::warn("refused a call from {}: {}", loggable_address(document_url), call.error().message);
        finish(reply.get(), context.get(), bridge::refuse(call.error()));
        return;
    }
    // The callback captures those two references but not this, so a late answer does not need the
    // bridge object.
    bridge_.call(std::move(*call), page_, [reply, context](bridge::Answer result) {
        finish(reply.get(), context.get(), result);
    });
}

// Answers with the document's secret as plain text; the bridge's world keeps it to itself.
void WebKitBridge::introduce(JSCValue* message, WebKitScriptMessageReply* reply)
{
    const std::string url = current_uri(view_);
    auto secret = gate_.introduce(url);
    if (!secret) {
        log::warn("refused to set up the bridge for {}: {}", loggable_address(url), secret.error().message);
        webkit_script_message_reply_return_error_message(reply, secret.error().message.c_str());
        return;
    }
    auto value = adopt(jsc_value_new_string(jsc_value_get_context(message), secret->c_str()));
    // Must come after the script value is made, which holds its own copy of the text.
    sodium_memzero(secret->data(), secret->size());
    webkit_script_message_reply_return_value(reply, value.get());
}

} // namespace orvane::gtk
