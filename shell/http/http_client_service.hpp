#pragma once

// The shell's HTTP client: lets the page send requests outside the web view's origin rules,
// through libcurl, under the scope of its permission set.
//
// Operations, as the page calls them (handles are numbers in the calling page's handle
// table). prepare and cancel run on the background workers; send and read_body start
// there and are answered from the transfer thread, so that no worker waits for a server:
// a few requests to a dead server must not take the threads that the settings store needs.
//
// Every transfer ends by itself: with "the server sent nothing for <stall> s (...)" when
// no byte came for the stall limit, and "the request took longer than <total> s (...)" at
// the total limit (HttpLimits of the shell's configuration; libcurl's text in brackets).
//
// "http:prepare"  {clientConfig: {
//                     method: string,                      a token; GET, POST, ... in any case
//                     url: string,                         https (inside the scope) or data:
//                     headers?: [[name, value], ...],      strings; no CR, LF or NUL
//                     data?: [byte, ...] | null,           numbers 0..255; [] is no body
//                     maxRedirections?: number | null,     0: follow none; absent: up to 10
//                     connectTimeout?: number | null,      milliseconds; absent: libcurl's
//                     proxy?: Proxy | null,                absent: the proxy environment
//                     danger?: {acceptInvalidCerts?: boolean,
//                               acceptInvalidHostnames?: boolean} | null}}
//                 → request handle: number
//     Proxy      = string (the proxy for every address)
//                | {https?: ProxyEntry, http?: ProxyEntry, all?: ProxyEntry}
//     ProxyEntry = string | {url: string, basicAuth?: {username: string, password: string},
//                            noProxy?: string}
//     Nothing is sent yet. The request carries the page's headers, then "content-length: 0"
//     for a POST or PUT without body, "accept-encoding: identity" when there is a "range"
//     header, "user-agent: orvane-http/<version>" when the page names none, and always
//     "origin" with the page's origin (a page-given "origin" is replaced).
//     Fails with "url not allowed on the configured scope: <address>" (http or https
//     outside the scope), "scheme <scheme> not supported", "failed to process data url",
//     "failed to decode data url into bytes", "invalid method: <method>", "invalid header
//     name: <name>", "invalid header value for <name>", and for any `danger` flag that is
//     true: certificate checks are never relaxed.
//
// "http:send"     {rid: request handle}
//                 → {status: number, statusText: string, url: string,
//                    headers: [[name, value], ...], rid: response handle}
//     Waits for the head of the final response (after redirects) and answers before the body
//     has arrived. statusText is the standard reason phrase of the status ("" if it has
//     none); url is the final address; headers are the final response's, in order. The
//     request handle is gone afterwards, whatever the outcome. Fails with libcurl's message
//     for network and TLS errors, with the limits' messages above, with "Request canceled"
//     after a cancel, and with "the HTTP
//     client has stopped" when the program exits meanwhile.
//
// "http:read_body" {rid: response handle, streamChannel: channel id (number)}
//                 → null, once the whole body went to the channel as raw bytes: each piece as
//                   its bytes followed by one byte 0, then the single byte 1 ([1] alone for an
//                   empty body). Fails, without the final [1], when the transfer fails. The
//                   response handle stays while the body arrives and is gone afterwards; a
//                   second read of the same body is refused.
//
// "http:fetch"    {clientConfig: as for http:prepare}
//                 → {status, statusText, url, headers: as http:send answers them,
//                    body: string}   the whole body in base64, once it has arrived, for a
//                                    body of at most 1 MiB (whole_body_limit);
//                 | {status, statusText, url, headers,
//                    rid: response handle}  for a larger body, as soon as more than that has
//                                    arrived: the page reads it with http:read_body, from its
//                                    first byte.
//     One call for a request whose answer the page takes whole: prepare, send and the read
//     of a small body together. Fails as http:prepare and http:send do, and with the
//     failure of a body that ends before it is whole. It cannot be cancelled: a page that
//     may want to stop a request prepares and sends it.
//
// "http:cancel"   {rid: request handle or response handle}
//                 → null. For a request: its pending or next send fails with
//                   "Request canceled". For a response: its transfer stops, and a read of
//                   its body fails with "Request canceled" (a body that has ended stays so).
//
// An unknown handle fails with "resource id <rid> is invalid"; arguments of another shape
// than above (a handle that is no whole number, a header that is no pair of strings, ...)
// with the bridge's "invalid arguments for <command>: <what is wrong>".

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.hpp"
#include "host/service.hpp"
#include "http/tls_trust.hpp"
#include "core/url_scope.hpp"

namespace orvane::http {

class CookieJar;
class HttpRequest;
class TransferEngine;

struct HttpClientOptions {
    // The cookie file; empty: ".cookies" in the host's per-user data folder.
    std::filesystem::path cookie_file;
    TlsTrust trust = TlsTrust::from_environment();
    UrlScope scope{{"https://*"}};
    // Unset: the limits of the shell's configuration.
    std::optional<HttpLimits> limits;
};


// The largest body that http:fetch answers with; a larger one comes through http:read_body.
inline constexpr std::size_t whole_body_limit = 1u << 20;

class HttpClientService final : public Service {
  public:
    explicit HttpClientService(HttpClientOptions options = {});
    ~HttpClientService() override;

    std::string_view name() const override { return "http client"; }
    // Main loop only. Reads the cookie file and starts the transfer thread.
    Result<void> start(ServiceHost& host) override;
    // Main loop only. Stops every open transfer, then writes the cookie store back to its file.
    void on_exit() override;

    // Any thread, after start. Opens a connection to the origin of each address ahead of
    // the page's first request there: a HEAD request for the origin's root, whose connection
    // (and TLS session) then waits in the client's pool. An address outside the scope is left
    // alone, and a failure only logged. `opened` runs when every one has ended, on the
    // transfer thread (or at once, when there is nothing to open).
    void warm_up(const std::vector<std::string>& addresses, std::function<void()> opened = {});

  private:
    bridge::Answer prepare(const bridge::CallContext& call);
    void send(const bridge::CallContext& call, bridge::AnyThreadReply reply);
    void read_body(const bridge::CallContext& call, bridge::AnyThreadReply reply);
    void fetch(const bridge::CallContext& call, bridge::AnyThreadReply reply);
    bridge::Answer cancel(const bridge::CallContext& call);
    Result<std::shared_ptr<HttpRequest>> request_of(const bridge::CallContext& call) const;
    void save_cookies();
    // Any thread; the file is written on a worker.
    void save_cookies_later();

    HttpClientOptions options_;
    HttpLimits limits_{};
    std::string page_origin_; // the origin that the shell's own requests name, the page's
    Executor* workers_ = nullptr;
    std::shared_ptr<CookieJar> jar_;
    std::shared_ptr<TransferEngine> engine_;
};

} // namespace orvane::http
