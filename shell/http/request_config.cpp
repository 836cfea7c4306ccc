/*
 * Turns the JSON that describes a request into a RequestConfig, checking shapes and leaving the
 * meaning of the values to prepare_request. The RequestConfig overload at the end is the entry
 * point, and the nesting of the JSON leads from there to the overloads for the parts. A shape that
 * does not fit throws ArgumentError, which can leave the target partly filled, so a caller must
 * drop it then.
 */
#include "http/request_config.hpp"

#include <algorithm>
#include <climits>

#include "bridge/arguments.hpp"

namespace orvane::http {

using bridge::ArgumentError;
using bridge::read_optional;
using bridge::read_required;

// The reference points into this ProxyChoice and must not outlive it. The comparison is exact and
// anything but "https" reads the http entry, so the scheme has to come in lower case. With just
// http and all given, "https" gets all.
const std::optional<ProxySetting>& ProxyChoice::for_scheme(std::string_view scheme) const
{
    const auto& own = scheme == "https" ? https : http;
    return own ? own : all;
}

void from_json(const Json& json, HeaderField& header)
{
    if (!json.is_array() || json.size() != 2 || !json[0].is_string() || !json[1].is_string())
        throw ArgumentError("must be a list of name-value pairs");
    header.name = json[0].get<std::string>();
    header.value = json[1].get<std::string>();
}

namespace {

struct BasicAuth {
    std::string username;
    std::string password;
};

void from_json(const Json& json, BasicAuth& auth)
{
    read_required(json, "username", auth.username);
    read_required(json, "password", auth.password);
}

} // namespace

void from_json(const Json& json, ProxySetting& proxy)
{
    if (json.is_string()) {
        proxy = ProxySetting{.url = json.get<std::string>(), .username = {}, .password = {}, .no_proxy = {}};
        return;
    }
    if (!json.is_object())
        throw ArgumentError("must be an address or an object with url");
    read_required(json, "url", proxy.url);
    // Read into a temporary first, so that the proxy gets both credentials or neither.
    std::optional<BasicAuth> auth;
    read_optional(json, "basicAuth", auth);
    if (auth) {
        proxy.username = std::move(auth->username);
        proxy.password = std::move(auth->password);
    }
    read_optional(json, "noProxy", proxy.no_proxy);
}

void from_json(const Json& json, ProxyChoice& proxy)
{
    if (json.is_string()) {
        // emplace makes an empty setting and get_to passes it the same string, which takes the
        // string branch of the ProxySetting overload.
        json.get_to(proxy.all.emplace());
        return;
    }
    if (!json.is_object())
        throw ArgumentError("must be an address or an object");
    read_optional(json, "https", proxy.https);
    read_optional(json, "http", proxy.http);
    read_optional(json, "all", proxy.all);
}

void from_json(const Json& json, Count& count)
{
    if (json.is_number_unsigned()) {
        // The cap applies in 64 bits, before the cast: where long has 32 bits, 3000000000 becomes
        // 2147483647 instead of a negative number.
        count.value = static_cast<long>(std::min<std::uint64_t>(json.get<std::uint64_t>(), LONG_MAX));
    } else if (json.is_number_integer() && json.get<std::int64_t>() >= 0) {
        count.value = static_cast<long>(json.get<std::int64_t>());
    } else if (json.is_number_float() && json.get<double>() >= 0) {
        // LONG_MAX is not a double: it rounds up to 2^63, one past the range, so the bound
        // is checked before converting.
        double number = json.get<double>();
        // The fraction is dropped, so 2.9 gives 2, while 1e300 gives LONG_MAX.
        count.value = number < static_cast<double>(LONG_MAX) ? static_cast<long>(number) : LONG_MAX;
    } else {
        throw ArgumentError("must be a number of zero or more");
    }
}

void from_json(const Json& json, BodyBytes& body)
{
    if (!json.is_array())
        throw ArgumentError("must be a list of bytes");
    body.bytes.clear();
    body.bytes.reserve(json.size());
    for (const Json& byte : json) {
        // Unsigned numbers count as integers here. One above the signed 64-bit range reads as
        // negative and is refused with the rest; 65.0 is refused because it is a float.
        if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 || byte.get<std::int64_t>() > 255)
            throw ArgumentError("must be a list of bytes");
        body.bytes.push_back(static_cast<std::uint8_t>(byte.get<std::int64_t>()));
    }
}

void from_json(const Json& json, DangerSettings& danger)
{
    read_optional(json, "acceptInvalidCerts", danger.accept_invalid_certs);
    read_optional(json, "acceptInvalidHostnames", danger.accept_invalid_hostnames);
}

void from_json(const Json& json, RequestConfig& config)
{
    read_required(json, "method", config.method);
    read_required(json, "url", config.url);
    read_optional(json, "headers", config.headers);
    read_optional(json, "data", config.data);
    read_optional(json, "maxRedirections", config.max_redirections);
    read_optional(json, "connectTimeout", config.connect_timeout_ms);
    read_optional(json, "proxy", config.proxy);
    read_optional(json, "danger", config.danger);
}

} // namespace orvane::http
