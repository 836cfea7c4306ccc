/*
 * Decides by glob patterns which addresses may be reached and which web schemes the allowed ones
 * cover.
 */
#include "core/url_scope.hpp"

#include <algorithm>

#include "core/glob_match.hpp"

namespace orvane {

UrlScope::UrlScope(std::vector<std::string> allowed, std::vector<std::string> denied)
    : allowed_(std::move(allowed)), denied_(std::move(denied))
{
}

bool UrlScope::allows(std::string_view address) const
{
    auto hit = [&](const std::string& pattern) { return glob_matches(pattern, address); };
    // A denied match wins over an allowed one, and an empty allowed list refuses everything.
    return std::ranges::any_of(allowed_, hit) && std::ranges::none_of(denied_, hit);
}

std::string UrlScope::protocols() const
{
    bool http = false;
    bool https = false;
    for (const auto& pattern : allowed_) {
        // The scheme part of the pattern, which may itself be a glob ("*", "http*").
        std::string scheme = pattern.substr(0, pattern.find(':'));
        http = http || glob_matches(scheme, "http");
        https = https || glob_matches(scheme, "https");
    }
    if (http && https)
        return "http,https";
    return http ? "http" : https ? "https" : "";
}

} // namespace orvane
