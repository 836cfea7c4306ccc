#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "core/url_scope.hpp"
#include "http/request_config.hpp"

namespace orvane::http {

// How many redirects a request follows when the page does not say.
inline constexpr long default_redirect_limit = 10;

// A request that goes over the network, checked and complete: what prepare leaves
// for send.
struct NetworkRequest {
    std::string method;
    std::string url;
    HeaderList headers; // in the order they go on the wire, the added ones last
    std::optional<std::vector<std::uint8_t>> body;
    long redirect_limit = default_redirect_limit; // 0: redirects are not followed
    std::optional<long> connect_timeout_ms;
    std::optional<ProxySetting> proxy; // none: libcurl's default (the proxy environment variables)
    std::string protocols;             // the schemes the request and its redirects may use
    UrlScope scope{{}};                // where each redirect may lead (the request's own scope)
};

// A response that needs no network, such as the contents of a "data:" address.
struct LocalResponse {
    long status = 200;
    std::string url;
    HeaderList headers;
    std::vector<std::uint8_t> body;
};

using PreparedRequest = std::variant<NetworkRequest, LocalResponse>;

struct PrepareContext {
    const UrlScope& scope;
    std::string origin;     // the calling page's origin, sent as "origin"
    std::string user_agent; // sent when the page names none
};

// Checks the page's request description and completes it. The error's message is the text
// the page receives. Touches no network. Any thread.
Result<PreparedRequest> prepare_request(const RequestConfig& config, const PrepareContext& context);

} // namespace orvane::http
