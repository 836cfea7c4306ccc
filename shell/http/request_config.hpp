#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace orvane::http {

struct HeaderField {
    std::string name;
    std::string value;
    bool operator==(const HeaderField&) const = default;
};
using HeaderList = std::vector<HeaderField>;

struct ProxySetting {
    std::string url;
    std::optional<std::string> username; // with password: basic credentials for the proxy
    std::optional<std::string> password;
    std::optional<std::string> no_proxy; // hosts reached directly, comma separated
};

// `proxy`: an address for every request, or per scheme of the requested address.
struct ProxyChoice {
    std::optional<ProxySetting> https;
    std::optional<ProxySetting> http;
    std::optional<ProxySetting> all; // addresses that their scheme's entry does not cover

    // The proxy for an address of that scheme ("https" or "http"); nullopt: none given.
    const std::optional<ProxySetting>& for_scheme(std::string_view scheme) const;
};

// A number of zero or more; a value beyond the range of long is long's largest.
struct Count {
    long value = 0;
};

// `data`: the body as a list of byte values.
struct BodyBytes {
    std::vector<std::uint8_t> bytes;
};

// Settings that would relax the certificate checks.
struct DangerSettings {
    bool accept_invalid_certs = false;
    bool accept_invalid_hostnames = false;
};

// The page's description of a request, `clientConfig` of "http:prepare", in the shapes it
// must have (see http_client_service.hpp). What the values mean (a method or header that
// is not a token, an address outside the scope, relaxed checks) prepare_request decides.
struct RequestConfig {
    std::string method;
    std::string url;
    HeaderList headers; // as given, in order
    std::optional<BodyBytes> data;
    std::optional<Count> max_redirections;
    std::optional<Count> connect_timeout_ms;
    std::optional<ProxyChoice> proxy;
    DangerSettings danger;
};

void from_json(const Json& json, HeaderField& header);
void from_json(const Json& json, ProxySetting& proxy);
void from_json(const Json& json, ProxyChoice& proxy);
void from_json(const Json& json, Count& count);
void from_json(const Json& json, BodyBytes& body);
void from_json(const Json& json, DangerSettings& danger);
void from_json(const Json& json, RequestConfig& config);

} // namespace orvane::http
