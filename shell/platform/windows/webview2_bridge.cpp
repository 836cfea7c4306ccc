/*
 * Carries calls from the view's document to the shell's bridge and posts the answers back. Each
 * document gets its own page object and a renewed gate: it first sends an "introduce" message to
 * obtain a secret, then calls that carry this secret, an id, a command and arguments. handle()
 * checks the sender and the message's shape, decode_call() checks the call against the gate, and
 * the answer returns under the call's id. The event handlers capture this, so the destructor
 * removes them.
 */
#include "platform/windows/webview2_bridge.hpp"

#include <sodium.h>

#include "bridge/call_message.hpp"
#include "core/external_address.hpp"
#include "core/log.hpp"
#include "platform/windows/com_callback.hpp"

namespace orvane::windows {

namespace {

using MessageReceived = Callback<ICoreWebView2WebMessageReceivedEventHandler,
                                 IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                 ICoreWebView2WebMessageReceivedEventArgs*>;
using ContentLoading = Callback<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler,
                                ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>;

// A member that is missing or not a string counts as empty, so judging it is left to
// decode_call().
std::string string_member(const Json& object, const char* name)
{
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

Json answer_message(std::uint64_t id, const bridge::Answer& result)
{
    if (!result)
        return Json{{"kind", "answer"}, {"id", id}, {"error", result.error().message}};
    return Json{{"kind", "answer"}, {"id", id}, {"envelope", envelope_of(*result)}};
}

} // namespace

WebView2Bridge::WebView2Bridge(ICoreWebView2* view, std::string window_label, std::string origin,
                               bridge::DocumentGate gate, bridge::Bridge& bridge, bridge::EventBus& events,
                               Executor& main_loop)
    : view_(view), window_label_(std::move(window_label)), origin_(std::move(origin)), bridge_(bridge),
      events_(events), main_loop_(main_loop), gate_(std::move(gate))
{
    // Runs before the handlers are registered, since handle() and introduce() use page_ without a
    // null check.
    start_new_page();
    view_->add_WebMessageReceived(MessageReceived::make([this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                                      handle(args);
                                      return S_OK;
                                  }).Get(),
                                  &message_token_);
    // Raised before anything of a new document loads, its document-start scripts included;
    // not for a navigation within the same document.
    view_->add_ContentLoading(ContentLoading::make([this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                                  start_new_page();
                                  return S_OK;
                              }).Get(),
                              &loading_token_);
}

WebView2Bridge::~WebView2Bridge()
{
    view_->remove_WebMessageReceived(message_token_);
    view_->remove_ContentLoading(loading_token_);
    if (page_) {
        events_.forget(*page_);
        page_->retire();
    }
}

void WebView2Bridge::start_new_page()
{
    if (page_) {
        events_.forget(*page_);
        page_->retire();
    }
    page_ = std::make_shared<WebView2Page>(view_, window_label_, origin_, main_loop_);
    // The gate is renewed together with the page, so that the previous document's secret does not
    // carry over to the new one.
    gate_.renew();
}

void WebView2Bridge::handle(ICoreWebView2WebMessageReceivedEventArgs* args)
{
    LPWSTR raw_source = nullptr;
    const std::string source = SUCCEEDED(args->get_Source(&raw_source)) ? take_string(raw_source) : std::string();
    if (!bridge::Bridge::is_shell_document(source, origin_)) {
        log::warn("ignored a message of {}: not one of the program's documents", loggable_address(source));
        return;
    }
    LPWSTR raw_text = nullptr;
    // Succeeds only for a message posted as a string: the page has to send JSON text, not an
    // object.
    if (FAILED(args->TryGetWebMessageAsString(&raw_text))) {
        log::warn("ignored a message of {} that is no text", loggable_address(source));
        return;
    }
    std::string text = take_string(raw_text);
    // Malformed JSON gives a discarded value instead of an exception; that is no object, so the
    // check below drops it. The text may contain the secret and is wiped before any of the returns
    // that follow.
    Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    sodium_memzero(text.data(), text.size());
    if (!message.is_object())
        return;
    if (auto introduce_flag = message.find("introduce");
        introduce_flag != message.end() && introduce_flag->is_boolean() && introduce_flag->get<bool>()) {
        introduce(source);
        return;
    }
    // Ids such as -1, 1.5 or "7" are not unsigned numbers: the message is dropped unanswered, as
    // there is no usable id to answer under.
    auto id_member = message.find("id");
    if (id_member == message.end() || !id_member->is_number_unsigned())
        return;
    const auto id = id_member->get<std::uint64_t>();

    bridge::CallMessage call_message{string_member(message, "command"), string_member(message, "secret"),
                                     string_member(message, "args")};
    auto call = bridge::decode_call(call_message, gate_, source);
    sodium_memzero(call_message.secret.data(), call_message.secret.size());
    if (!call) {
        log::warn("refused a call from {}: {}", loggable_address(source), call.error().message);
        // A call without the current secret is not the current document's (whose bridge
        // sends none before it has the secret): an answer would reach that document under
        // an id of its own calls.
        if (call.error().kind != ErrorKind::denied)
            page_->post(answer_message(id, bridge::refuse(call.error())));
        return;
    }
    // The answer may come after the document has changed. The weak pointer ties it to the page
    // that called: a late answer to call 3 of an old document cannot reach a new document's own
    // call 3, and if the old page is gone the answer is dropped.
    bridge_.call(std::move(*call), page_, [page = std::weak_ptr<WebView2Page>(page_), id](bridge::Answer result) {
        if (auto target = page.lock())
            target->post(answer_message(id, result));
    });
}

// Answers with the document's secret; the page's end keeps it to itself.
void WebView2Bridge::introduce(const std::string& source)
{
    auto secret = gate_.introduce(source);
    if (!secret) {
        log::warn("refused to set up the bridge for {}: {}", loggable_address(source), secret.error().message);
        page_->post(Json{{"kind", "refused"}, {"error", secret.error().message}});
        return;
    }
    page_->post(Json{{"kind", "introduced"}, {"secret", *secret}});
    // Wiped only after the message has been built from it; earlier, the page would receive zeros.
    sodium_memzero(secret->data(), secret->size());
}

} // namespace orvane::windows
