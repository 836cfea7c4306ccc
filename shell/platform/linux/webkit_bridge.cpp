#include "platform/linux/webkit_bridge.hpp"

#include "core/log.hpp"

namespace orvane::gtk {

namespace {

struct ReplyDeleter {
    void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};

struct ContextDeleter {
    void operator()(JSCContext* context) const { g_object_unref(context); }
};

std::string current_uri(WebKitWebView* view)
{
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

void finish(WebKitScriptMessageReply* reply, JSCContext* context, const bridge::Answer& result)
{
    if (!result) {
        webkit_script_message_reply_return_error_message(reply, result.error().c_str());
        return;
    }
    auto text = envelope_of(*result);
    auto value = adopt(jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

} // namespace

void WebKitBridge::prepare(WebKitUserContentManager* manager)
{
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, nullptr);
}

WebKitBridge::WebKitBridge(WebKitWebView* view, std::string window_label, std::string origin,
                           bridge::Bridge& bridge, bridge::EventBus& events, Executor& main_loop)
    : view_(view), window_label_(std::move(window_label)), origin_(std::move(origin)), bridge_(bridge),
      events_(events), main_loop_(main_loop)
{
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
    std::string signal = std::string("script-message-with-reply-received::") + handler_name;
    message_connection_ = SignalConnection(manager, g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this));
    load_connection_ = SignalConnection(view_, g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this));
    start_new_page();
}

WebKitBridge::~WebKitBridge()
{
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
}

void WebKitBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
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
    auto reply = std::shared_ptr<WebKitScriptMessageReply>(webkit_script_message_reply_ref(raw_reply), ReplyDeleter{});
    auto context = std::shared_ptr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), ContextDeleter{});

    bridge::Call call;
    call.document_url = current_uri(view_);
    if (jsc_value_is_object(value)) {
        auto command = adopt(jsc_value_object_get_property(value, "command"));
        auto args = adopt(jsc_value_object_get_property(value, "args"));
        if (jsc_value_is_string(command.get())) {
            gchar* text = jsc_value_to_string(command.get());
            call.command = text;
            g_free(text);
        }
        if (jsc_value_is_string(args.get())) {
            gchar* text = jsc_value_to_string(args.get());
            call.args = Json::parse(text, nullptr, false);
            g_free(text);
        }
    }
    if (call.command.empty() || call.args.is_discarded()) {
        finish(reply.get(), context.get(), bridge::refuse("malformed bridge call"));
        return;
    }
    bridge_.call(std::move(call), page_, [reply, context](bridge::Answer result) {
        finish(reply.get(), context.get(), result);
    });
}

} // namespace orvane::gtk
