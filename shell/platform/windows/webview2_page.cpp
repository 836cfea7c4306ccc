/*
 * Carries messages from any thread to one document in the view. send() encodes the payload on the
 * calling thread and queues a task on the main loop, where post() checks that the page is current
 * before WebView2 gets the JSON. retire() makes tasks already queued do nothing.
 */
#include "platform/windows/webview2_page.hpp"

#include <sodium.h>

#include "bridge/bridge.hpp"
#include "core/log.hpp"
#include "platform/windows/com_callback.hpp"
#include "platform/windows/wide_text.hpp"

namespace orvane::windows {

std::string envelope_of(const bridge::Payload& payload)
{
    if (const auto* raw = std::get_if<bridge::RawBytes>(&payload)) {
        const auto& bytes = raw->bytes;
        // The encoded length counts the closing NUL, which the resize below cuts off: 3 bytes need
        // 5 characters here and leave 4.
        std::string encoded(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(encoded.data(), encoded.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
        encoded.resize(encoded.find('\0'));
        return Json{{"kind", "bytes"}, {"base64", encoded}}.dump();
    }
    // The replace handler turns invalid UTF-8 into U+FFFD, where the default would throw.
    return Json{{"kind", "json"}, {"value", std::get<Json>(payload)}}.dump(-1, ' ', false,
                                                                           Json::error_handler_t::replace);
}

WebView2Page::WebView2Page(ICoreWebView2* view, std::string window_label, std::string origin, Executor& main_loop)
    : view_(view), window_label_(std::move(window_label)), origin_(std::move(origin)), main_loop_(main_loop)
{
}

void WebView2Page::retire()
{
    // Atomic because send() reads it on other threads; view_ is touched on the main thread only.
    retired_ = true;
    view_ = nullptr;
    handles_.clear();
}

void WebView2Page::send(bridge::CallbackId callback, bridge::Payload message)
{
    if (retired_)
        return;
    // The weak pointer lets the page be destroyed while the task waits.
    main_loop_.post([page = weak_from_this(), callback, envelope = envelope_of(message)] {
        if (auto self = page.lock())
            self->post(Json{{"kind", "deliver"}, {"callback", callback}, {"envelope", envelope}});
    });
}

void WebView2Page::post(const Json& message)
{
    if (retired_ || !view_)
        return;
    // Events and channel data are for the program's own document alone, whatever the view
    // shows by the time they arrive.
    LPWSTR raw_source = nullptr;
    if (FAILED(view_->get_Source(&raw_source)))
        return;
    if (!bridge::Bridge::is_shell_document(take_string(raw_source), origin_))
        return;
    const std::wstring text = to_wide(message.dump(-1, ' ', false, Json::error_handler_t::replace));
    if (const HRESULT posted = view_->PostWebMessageAsJson(text.c_str()); FAILED(posted))
        log::warn("a message for the page was not posted: {}", describe_hresult(posted));
}

} // namespace orvane::windows
