/*
 * Answers the view's requests for the user interface out of embedded assets, without a web server.
 * The constructor registers an address filter and a handler with the view; for each request that
 * arrives, answer() cuts the path out of the address, asks the asset server for it and builds the
 * HTTP response. The handler holds a plain pointer to its object, so the destructor has to
 * unregister it.
 */
#include "platform/windows/webview2_assets.hpp"

#include <shlwapi.h>

#include "assets/content_policy.hpp"
#include "bridge/bridge.hpp"
#include "core/external_address.hpp"
#include "core/log.hpp"
#include "platform/windows/wide_text.hpp"

namespace orvane::windows {

namespace {

using ResourceRequested = Callback<ICoreWebView2WebResourceRequestedEventHandler,
                                   IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                   ICoreWebView2WebResourceRequestedEventArgs*>;

void log_miss(std::string_view missing, std::string_view next)
{
    log::info("asset {} not found; trying {}", missing, next);
}

} // namespace

std::optional<std::string> request_path(std::string_view url, std::string_view origin)
{
    if (!bridge::Bridge::is_shell_document(url, origin))
        return std::nullopt;
    std::string_view path = url.substr(origin.size());
    // Without a query or fragment, find_first_of gives npos and substr keeps the whole rest;
    // "/a?x#y" becomes "/a".
    path = path.substr(0, path.find_first_of("?#"));
    return std::string(path);
}

WebView2Assets::WebView2Assets(ICoreWebView2* view, ICoreWebView2Environment* environment, const ShellConfig& config,
                               AssetLookup lookup)
    : view_(view), environment_(environment), origin_(config.asset_origin()),
      server_(lookup, document_content_policy(config.asset_origin(), config.tile_service_origin), &log_miss)
{
    // WebView2 raises WebResourceRequested only for addresses that match a filter, so without this
    // one the handler below gets no request for the origin.
    const std::wstring filter = to_wide(origin_ + "/*");
    if (const HRESULT added = view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        FAILED(added))
        log::error("the program's documents cannot be served: {}", describe_hresult(added));
    view_->add_WebResourceRequested(
        ResourceRequested::make([this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            answer(args);
            return S_OK;
        }).Get(),
        &token_);
}

WebView2Assets::~WebView2Assets()
{
    view_->remove_WebResourceRequested(token_);
}

void WebView2Assets::answer(ICoreWebView2WebResourceRequestedEventArgs* args) const
{
    ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR raw_uri = nullptr;
    if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(&raw_uri)))
        return;
    const std::string uri = take_string(raw_uri);
    // Whatever reaches this handler is answered here: an address of the host that is not the
    // origin's (another port) gets "not found" rather than a request to the machine itself.
    const auto path = request_path(uri, origin_);
    // An empty path stands for the root. An address outside the origin and a failed lookup both
    // end as a failed Result, so one branch below turns either into a 404.
    auto response = path ? server_.serve(path->empty() ? "/" : *path)
                         : Result<AssetResponse>(fail(ErrorKind::not_found, "no asset for " + loggable_address(uri)));

    ComPtr<IStream> body;
    int status = 200;
    const wchar_t* reason = L"OK";
    std::string headers;
    if (response) {
        // SHCreateMemStream copies the bytes and returns a stream with one reference, which Attach
        // takes over without adding another. For a 404, body stays null and the response has no
        // content.
        body.Attach(SHCreateMemStream(response->body.data(), static_cast<UINT>(response->body.size())));
        headers = "Content-Type: " + response->content_type;
        if (!response->content_policy.empty())
            headers += "\r\nContent-Security-Policy: " + response->content_policy;
    } else {
        log::error("{}", response.error().message);
        status = 404;
        reason = L"Not Found";
    }
    ComPtr<ICoreWebView2WebResourceResponse> answer;
    const std::wstring wide_headers = to_wide(headers);
    if (const HRESULT made = environment_->CreateWebResourceResponse(body.Get(), status, reason, wide_headers.c_str(), &answer);
        FAILED(made)) {
        log::error("cannot answer {}: {}", loggable_address(uri), describe_hresult(made));
        return;
    }
    // No deferral is taken, so the response has to be set before the handler returns.
    args->put_Response(answer.Get());
}

} // namespace orvane::windows
