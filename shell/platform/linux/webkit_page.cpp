/*
 * Delivers messages to one document from any thread. send() turns the payload into text on the
 * calling thread and posts it; deliver() then runs on the main loop, checks again that the
 * document is still the right one, and hands the text to the page's script.
 */
#include "platform/linux/webkit_page.hpp"

#include "bridge/bridge.hpp"
#include "core/log.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace orvane::gtk {

std::string envelope_of(const bridge::Payload& payload)
{
    if (const auto* bytes = std::get_if<bridge::RawBytes>(&payload)) {
        GCharPtr encoded(g_base64_encode(bytes->bytes.data(), bytes->bytes.size()));
        return Json{{"kind", "bytes"}, {"base64", encoded.get()}}.dump();
    }
    // By default dump() throws on text that is not valid UTF-8; here the bad bytes become
    // replacement characters and the message still goes out.
    return Json{{"kind", "json"}, {"value", std::get<Json>(payload)}}.dump(-1, ' ', false,
                                                                           Json::error_handler_t::replace);
}

WebKitPage::WebKitPage(WebKitWebView* view, std::string window_label, std::string origin, Executor& main_loop)
    : window_label_(std::move(window_label)), origin_(std::move(origin)), main_loop_(main_loop)
{
    // Weak, because the page may outlive the view; deliver() then finds null and drops the
    // message.
    g_weak_ref_init(&view_, view);
}

WebKitPage::~WebKitPage()
{
    g_weak_ref_clear(&view_);
}

void WebKitPage::retire()
{
    retired_ = true;
    handles_.clear();
}

void WebKitPage::send(bridge::CallbackId callback, bridge::Payload message)
{
    if (retired_)
        return;
    // The queued task holds the page weakly, so waiting messages do not keep it alive.
    main_loop_.post([page = weak_from_this(), callback, envelope = envelope_of(message)] {
        if (auto self = page.lock())
            self->deliver(callback, envelope);
    });
}

void WebKitPage::deliver(bridge::CallbackId callback, const std::string& envelope)
{
    // The page may have been retired between the post and now, so the check in send() is not
    // enough.
    if (retired_)
        return;
    auto view = adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&view_)));
    if (!view)
        return;
    // Events and channel data are for the program's own document alone, whatever the view
    // shows by the time they arrive.
    const char* uri = webkit_web_view_get_uri(view.get());
    if (!uri || !bridge::Bridge::is_shell_document(uri, origin_))
        return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "id", "u", callback);
    g_variant_dict_insert(&arguments, "envelope", "s", envelope.c_str());
    static constexpr const char* body = "window.__TARNWELL_IPC__.deliver(id, envelope);";
    // The envelope travels as a named argument, not as part of the script text, so its quotes need
    // no escaping. No callback is given: the outcome is not looked at.
    webkit_web_view_call_async_javascript_function(view.get(), body, -1, g_variant_dict_end(&arguments), nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
}

} // namespace orvane::gtk
