/*
 * Turns the page's request description into something ready to send, or into the message the page
 * gets instead. Method and headers are checked first, then the scheme picks the path: a "data"
 * address is decoded on the spot into a LocalResponse, while an http or https address is
 * normalised by libcurl, held against the scope and gathered into a NetworkRequest. The first
 * check that fails ends the work, so their order decides which message the page sees. The shell's
 * own headers go in last, once the page's have passed.
 */
#include "http/request_plan.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "core/c_handle.hpp"
#include "http/data_url.hpp"
#include "http/http_syntax.hpp"

namespace orvane::http {

namespace {

std::unexpected<Error> failure(std::string message)
{
    return fail(ErrorKind::invalid_argument, std::move(message));
}

// Browsers upper-case the methods everyone spells in capitals and keep any other as given.
std::string normalise_method(std::string method)
{
    // "post" becomes "POST", but "patch" stays "patch" because it is not in the list. The code
    // further down compares methods in exact capitals and relies on this step.
    for (std::string_view known : {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"})
        if (equals_ignoring_case(method, known))
            return std::string(known);
    return method;
}

Result<std::string> checked_method(const std::string& method)
{
    // An empty method fails here too, since a token has at least one character.
    if (!is_token(method))
        return failure("invalid method: " + method);
    return normalise_method(method);
}

Result<HeaderList> checked_headers(const HeaderList& given)
{
    HeaderList headers;
    for (const auto& [name, value] : given) {
        if (!is_token(name))
            return failure("invalid header name: " + name);
        if (!is_header_value(value))
            return failure("invalid header value for " + name);
        // Order and repeated names are kept; " a b " is stored as "a b".
        headers.push_back({name, std::string(trim_header_value(value))});
    }
    return headers;
}

// Certificate checks are never relaxed: a request that asks for it is refused rather
// than sent with checks the page did not expect.
Result<void> check_danger(const DangerSettings& danger)
{
    // With both flags set, the message names acceptInvalidCerts, the first of the pair.
    for (auto [relaxed, name] : {std::pair{danger.accept_invalid_certs, "acceptInvalidCerts"},
                                 std::pair{danger.accept_invalid_hostnames, "acceptInvalidHostnames"}})
        if (relaxed)
            return failure("relaxed certificate checks (danger." + std::string(name) + ") are not supported");
    return {};
}

// The scheme as RFC 3986 spells it, in lower case; empty when the address has none.
std::string scheme_of(std::string_view address)
{
    auto colon = address.find(':');
    // An empty address has no colon, so the first test ends the condition before address[0] is
    // read.
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(address[0])))
        return {};
    std::string scheme;
    for (char c : address.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return scheme;
}

// The address as libcurl understands it, so that the scope is checked on exactly the
// address that is requested.
Result<std::string> parse_web_address(const std::string& address)
{
    CHandle<CURLU, curl_url_cleanup> url(curl_url());
    if (!url)
        return failure("out of memory");
    if (auto code = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0); code != CURLUE_OK)
        return failure("failed to parse url " + address + ": " + curl_url_strerror(code));
    char* text = nullptr;
    if (auto code = curl_url_get(url.get(), CURLUPART_URL, &text, 0); code != CURLUE_OK)
        return failure("failed to parse url " + address + ": " + curl_url_strerror(code));
    std::string normalised(text);
    curl_free(text);
    return normalised;
}

bool has_header(const HeaderList& headers, std::string_view name)
{
    return std::ranges::any_of(headers,
                               [&](const HeaderField& h) { return equals_ignoring_case(h.name, name); });
}

void set_header(HeaderList& headers, std::string_view name, std::string value)
{
    // Drops each spelling and repeat of the name, so exactly one field remains, at the end of the
    // list.
    std::erase_if(headers, [&](const HeaderField& h) { return equals_ignoring_case(h.name, name); });
    headers.push_back({std::string(name), std::move(value)});
}

void add_standard_headers(NetworkRequest& request, const PrepareContext& context)
{
    auto& headers = request.headers;
    // Replaces a length the page gave itself, since there is no body for it to describe.
    if (!request.body && (request.method == "POST" || request.method == "PUT"))
        set_header(headers, "content-length", "0");
    // A byte range counts the bytes of the encoded form, so a compressed answer would yield a
    // fragment that cannot be decoded alone. The field also keeps Transfer::configure from
    // switching on libcurl's decoding.
    if (has_header(headers, "range"))
        set_header(headers, "accept-encoding", "identity");
    if (!has_header(headers, "user-agent"))
        headers.push_back({"user-agent", context.user_agent});
    // The page cannot speak for another origin.
    set_header(headers, "origin", context.origin);
}

} // namespace

Result<PreparedRequest> prepare_request(const RequestConfig& config, const PrepareContext& context)
{
    auto method = checked_method(config.method);
    if (!method)
        return std::unexpected(method.error());
    auto headers = checked_headers(config.headers);
    if (!headers)
        return std::unexpected(headers.error());
    const std::string& address = config.url;

    auto scheme = scheme_of(address);
    // Returns before the scope is consulted, as nothing goes over the network. The method and
    // headers have been checked but play no further part.
    if (scheme == "data") {
        auto data = decode_data_url(address);
        if (!data)
            return std::unexpected(data.error());
        return LocalResponse{.status = 200,
                             .url = address,
                             .headers = {{"content-type", data->mime_type}},
                             .body = std::move(data->body)};
    }
    if (scheme.empty())
        return failure("failed to parse url " + address + ": no scheme");
    if (scheme != "http" && scheme != "https")
        return failure("scheme " + scheme + " not supported");

    auto url = parse_web_address(address);
    if (!url)
        return std::unexpected(url.error());
    // The scope is checked on the normalised address, but the refusal names the address as
    // the page gave it, so that the page's author finds it in their own code.
    if (!context.scope.allows(*url))
        return fail(ErrorKind::denied, "url not allowed on the configured scope: " + address);

    if (auto danger = check_danger(config.danger); !danger)
        return std::unexpected(danger.error());
    // An empty body is no body, as on the page.
    std::optional<std::vector<std::uint8_t>> body;
    // A POST with an empty byte list therefore gets "content-length: 0" from add_standard_headers,
    // and a HEAD with one passes the next check.
    if (config.data && !config.data->bytes.empty())
        body = config.data->bytes;
    if (*method == "HEAD" && body)
        return failure("a HEAD request cannot carry a body");

    // The moves empty method, url and headers, so checks that read them belong above this point. A
    // max_redirections of 0 is kept and means no redirects; the default of 10 applies just when
    // the field is absent. The scope is stored by value because redirects are checked during the
    // transfer, after the context may have gone.
    NetworkRequest request{.method = std::move(*method),
                           .url = std::move(*url),
                           .headers = std::move(*headers),
                           .body = std::move(body),
                           .redirect_limit = config.max_redirections ? config.max_redirections->value
                                                                     : default_redirect_limit,
                           .connect_timeout_ms = config.connect_timeout_ms
                                                     ? std::optional(config.connect_timeout_ms->value)
                                                     : std::nullopt,
                           .proxy = config.proxy ? config.proxy->for_scheme(scheme) : std::nullopt,
                           .protocols = context.scope.protocols(),
                           .scope = context.scope};
    // Needs the method and body in place, since both decide which headers are added.
    add_standard_headers(request, context);
    return request;
}

} // namespace orvane::http
