/*
 * Holds the program's window to its own documents by answering WebView2's events while their
 * outcome can still be changed. The constructor registers handlers that capture `this`. The
 * navigation, frame and new-window handlers read the target address from the event's arguments and
 * leave the judgement to the rules in bridge/, while downloads are refused without a rule.
 * Cancelling happens through the event arguments, so each decision must be made before its handler
 * returns. The destructor unregisters by the stored tokens, because the view lives longer than
 * this object.
 */
#include "platform/windows/webview2_navigation.hpp"

#include "bridge/frame_rule.hpp"
#include "bridge/navigation_rule.hpp"
#include "core/external_address.hpp"
#include "core/log.hpp"
#include "core/url.hpp"
#include "platform/windows/com_callback.hpp"

namespace orvane::windows {

namespace {

using NavigationStarting = Callback<ICoreWebView2NavigationStartingEventHandler,
                                    IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                    ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowRequested = Callback<ICoreWebView2NewWindowRequestedEventHandler,
                                    IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                    ICoreWebView2NewWindowRequestedEventArgs*>;
using DownloadStarting = Callback<ICoreWebView2DownloadStartingEventHandler,
                                  IID_ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                                  ICoreWebView2DownloadStartingEventArgs*>;

// A template because navigation and new-window arguments are unrelated interfaces that both offer
// get_Uri. A failed read yields an empty string, which the callers pass to their rule like any
// other address.
template <typename Args>
std::string uri_of(Args* args)
{
    LPWSTR uri = nullptr;
    return SUCCEEDED(args->get_Uri(&uri)) ? take_string(uri) : std::string();
}

} // namespace

WebView2Navigation::WebView2Navigation(ICoreWebView2* view, std::string origin, HandOver hand_over)
    : view_(view), origin_(std::move(origin)), hand_over_(std::move(hand_over))
{
    // The view keeps its own reference to the handler, so the temporary pointer may go at the end
    // of the statement.
    view_->add_NavigationStarting(
        NavigationStarting::make([this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            decide_navigation(args);
            return S_OK;
        }).Get(),
        &navigation_token_);
    view_->add_FrameNavigationStarting(
        NavigationStarting::make([this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            decide_frame(args);
            return S_OK;
        }).Get(),
        &frame_token_);
    view_->add_NewWindowRequested(
        NewWindowRequested::make([this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            decide_new_window(args);
            return S_OK;
        }).Get(),
        &window_token_);
    // DownloadStarting belongs to ICoreWebView2_4, which has to be asked for. downloads_watched_
    // records that it was found, so that the destructor removes only a handler that was added.
    ComPtr<ICoreWebView2_4> with_downloads;
    if (SUCCEEDED(view_->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(with_downloads.GetAddressOf())))) {
        with_downloads->add_DownloadStarting(
            DownloadStarting::make([](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                log::warn("cancelled a download: the program offers none");
                // Cancel stops the transfer; Handled keeps WebView2's own download display from
                // appearing.
                args->put_Cancel(TRUE);
                args->put_Handled(TRUE);
                return S_OK;
            }).Get(),
            &download_token_);
        downloads_watched_ = true;
    }
}

WebView2Navigation::~WebView2Navigation()
{
    // A handler left behind would call into a destroyed object at the view's next event.
    view_->remove_NavigationStarting(navigation_token_);
    view_->remove_FrameNavigationStarting(frame_token_);
    view_->remove_NewWindowRequested(window_token_);
    ComPtr<ICoreWebView2_4> with_downloads;
    if (downloads_watched_ &&
        SUCCEEDED(view_->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(with_downloads.GetAddressOf()))))
        with_downloads->remove_DownloadStarting(download_token_);
}

// Raised for the top-level document, and again for each redirect.
void WebView2Navigation::decide_navigation(ICoreWebView2NavigationStartingEventArgs* args)
{
    const std::string url = uri_of(args);
    auto decision = bridge::decide_navigation(url, origin_);
    // Returning with the arguments untouched lets the navigation go on, so only the other two
    // verdicts call put_Cancel.
    switch (decision.verdict) {
    case bridge::NavigationVerdict::load:
        return;
    case bridge::NavigationVerdict::hand_over:
        log::info("a navigation to {} leaves the program: handed to the desktop", loggable_address(url));
        args->put_Cancel(TRUE);
        // The address passed on is the one the rule returned, not the raw text from the event.
        hand_over_(decision.address);
        return;
    case bridge::NavigationVerdict::drop:
        log::warn("refused a navigation to {}", loggable_address(url));
        args->put_Cancel(TRUE);
        return;
    }
}

// A frame's navigation says which address it is for before any request: one of another
// origin is cancelled before it is requested, shown or runs a script (and so is each
// redirect that leads there).
void WebView2Navigation::decide_frame(ICoreWebView2NavigationStartingEventArgs* args)
{
    const std::string url = uri_of(args);
    if (bridge::may_load_in_frame(url, origin_))
        return;
    // Only the origin is logged, not the path or query; url_origin gives no value for an address
    // it cannot parse, hence the fallback words.
    log::warn("refused a frame of {} inside the program's page",
              url_origin(url).value_or("an address that cannot be read"));
    args->put_Cancel(TRUE);
}

// window.open() and links with a target: the program has one window. The address goes where
// a link to it would go.
void WebView2Navigation::decide_new_window(ICoreWebView2NewWindowRequestedEventArgs* args)
{
    // Set before the address is read, so WebView2 opens no window of its own whatever the rule
    // then decides.
    args->put_Handled(TRUE);
    const std::string url = uri_of(args);
    bridge::open_new_window_outside(url, hand_over_);
}

} // namespace orvane::windows
