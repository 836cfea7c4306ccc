#include "http/request_plan.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>

#include "http/data_url.hpp"
#include "http/http_syntax.hpp"

namespace orvane::http {

namespace {

using Failure = std::unexpected<std::string>;

Failure failure(std::string message)
{
    return Failure(std::move(message));
}

bool absent(const Json& object, const char* key)
{
    auto found = object.find(key);
    return found == object.end() || found->is_null();
}

// Browsers upper-case the methods everyone spells in capitals and keep any other as given.
std::string normalise_method(std::string method)
{
    for (std::string_view known : {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"})
        if (equals_ignoring_case(method, known))
            return std::string(known);
    return method;
}

std::expected<std::string, std::string> read_method(const Json& config)
{
    auto found = config.find("method");
    if (found == config.end() || !found->is_string())
        return failure("method must be a string");
    auto method = found->get<std::string>();
    if (!is_token(method))
        return failure("invalid method: " + method);
    return normalise_method(std::move(method));
}

std::expected<HeaderList, std::string> read_headers(const Json& config)
{
    HeaderList headers;
    if (absent(config, "headers"))
        return headers;
    const Json& list = config["headers"];
    if (!list.is_array())
        return failure("headers must be a list of name-value pairs");
    for (const Json& pair : list) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
            return failure("headers must be a list of name-value pairs");
        auto name = pair[0].get<std::string>();
        auto value = pair[1].get<std::string>();
        if (!is_token(name))
            return failure("invalid header name: " + name);
        if (!is_header_value(value))
            return failure("invalid header value for " + name);
        headers.push_back({std::move(name), std::string(trim_header_value(value))});
    }
    return headers;
}

std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read_body(const Json& config)
{
    if (absent(config, "data"))
        return std::nullopt;
    const Json& data = config["data"];
    if (!data.is_array())
        return failure("data must be a list of bytes");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(data.size());
    for (const Json& byte : data) {
        if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 || byte.get<std::int64_t>() > 255)
            return failure("data must be a list of bytes");
        bytes.push_back(static_cast<std::uint8_t>(byte.get<std::int64_t>()));
    }
    if (bytes.empty()) // an empty body is no body, as on the page
        return std::nullopt;
    return bytes;
}

std::expected<std::optional<long>, std::string> read_count(const Json& config, const char* key)
{
    if (absent(config, key))
        return std::nullopt;
    const Json& value = config[key];
    if (value.is_number_unsigned())
        return static_cast<long>(std::min<std::uint64_t>(value.get<std::uint64_t>(), LONG_MAX));
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<long>(value.get<std::int64_t>());
    // LONG_MAX is not a double: it rounds up to 2^63, one past the range, so the bound
    // is checked before converting.
    if (value.is_number_float() && value.get<double>() >= 0) {
        double number = value.get<double>();
        return number < static_cast<double>(LONG_MAX) ? static_cast<long>(number) : LONG_MAX;
    }
    return failure(std::string(key) + " must be a number of zero or more");
}

std::expected<ProxySetting, std::string> read_proxy_entry(const Json& entry)
{
    if (entry.is_string()) {
        ProxySetting proxy;
        proxy.url = entry.get<std::string>();
        return proxy;
    }
    if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string())
        return failure("proxy must be an address or an object with url");
    ProxySetting proxy;
    proxy.url = entry["url"].get<std::string>();
    if (!absent(entry, "basicAuth")) {
        const Json& auth = entry["basicAuth"];
        if (!auth.is_object() || !auth.value("username", Json()).is_string() ||
            !auth.value("password", Json()).is_string())
            return failure("proxy basicAuth must have username and password");
        proxy.username = auth["username"].get<std::string>();
        proxy.password = auth["password"].get<std::string>();
    }
    if (!absent(entry, "noProxy")) {
        if (!entry["noProxy"].is_string())
            return failure("proxy noProxy must be a string");
        proxy.no_proxy = entry["noProxy"].get<std::string>();
    }
    return proxy;
}

// `proxy` is an address for every request, or an object whose "https" or "http" entry
// applies to addresses of that scheme and whose "all" entry applies to the others.
std::expected<std::optional<ProxySetting>, std::string> read_proxy(const Json& config,
                                                                   std::string_view scheme)
{
    if (absent(config, "proxy"))
        return std::nullopt;
    const Json& proxy = config["proxy"];
    if (proxy.is_string())
        return read_proxy_entry(proxy);
    if (!proxy.is_object())
        return failure("proxy must be an address or an object");
    for (const char* key : {scheme == "https" ? "https" : "http", "all"})
        if (!absent(proxy, key))
            return read_proxy_entry(proxy[key]);
    return std::nullopt;
}

// Certificate checks are never relaxed: a request that asks for it is refused rather
// than sent with checks the page did not expect.
std::expected<void, std::string> check_danger(const Json& config)
{
    if (absent(config, "danger"))
        return {};
    const Json& danger = config["danger"];
    if (!danger.is_object())
        return failure("danger must be an object");
    for (const char* key : {"acceptInvalidCerts", "acceptInvalidHostnames"})
        if (!absent(danger, key) && danger[key] != false)
            return failure("relaxed certificate checks (danger." + std::string(key) + ") are not supported");
    return {};
}

// The scheme as RFC 3986 spells it, in lower case; empty when the address has none.
std::string scheme_of(std::string_view address)
{
    auto colon = address.find(':');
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
std::expected<std::string, std::string> parse_web_address(const std::string& address)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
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
    std::erase_if(headers, [&](const HeaderField& h) { return equals_ignoring_case(h.name, name); });
    headers.push_back({std::string(name), std::move(value)});
}

void add_standard_headers(NetworkRequest& request, const PrepareContext& context)
{
    auto& headers = request.headers;
    if (!request.body && (request.method == "POST" || request.method == "PUT"))
        set_header(headers, "content-length", "0");
    if (has_header(headers, "range"))
        set_header(headers, "accept-encoding", "identity");
    if (!has_header(headers, "user-agent"))
        headers.push_back({"user-agent", context.user_agent});
    // The page cannot speak for another origin.
    set_header(headers, "origin", context.origin);
}

} // namespace

std::expected<PreparedRequest, std::string> prepare_request(const Json& config, const PrepareContext& context)
{
    if (!config.is_object())
        return failure("clientConfig must be an object");
    auto method = read_method(config);
    if (!method)
        return failure(method.error());
    auto headers = read_headers(config);
    if (!headers)
        return failure(headers.error());
    if (!config.contains("url") || !config["url"].is_string())
        return failure("url must be a string");
    auto address = config["url"].get<std::string>();

    auto scheme = scheme_of(address);
    if (scheme == "data") {
        auto data = decode_data_url(address);
        if (!data)
            return failure(data.error());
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
        return failure(url.error());
    // The scope is checked on the normalised address, but the refusal names the address as
    // the page gave it, so that the page's author finds it in their own code.
    if (!context.scope.allows(*url))
        return failure("url not allowed on the configured scope: " + address);

    auto body = read_body(config);
    if (!body)
        return failure(body.error());
    auto redirects = read_count(config, "maxRedirections");
    if (!redirects)
        return failure(redirects.error());
    auto timeout = read_count(config, "connectTimeout");
    if (!timeout)
        return failure(timeout.error());
    auto proxy = read_proxy(config, scheme);
    if (!proxy)
        return failure(proxy.error());
    if (auto danger = check_danger(config); !danger)
        return failure(danger.error());
    if (*method == "HEAD" && *body)
        return failure("a HEAD request cannot carry a body");

    NetworkRequest request{.method = std::move(*method),
                           .url = std::move(*url),
                           .headers = std::move(*headers),
                           .body = std::move(*body),
                           .redirect_limit = redirects->value_or(default_redirect_limit),
                           .connect_timeout_ms = *timeout,
                           .proxy = std::move(*proxy),
                           .protocols = context.scope.protocols()};
    add_standard_headers(request, context);
    return request;
}

} // namespace orvane::http
