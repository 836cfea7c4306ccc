/*
 * Checks which URLs request_path accepts for one fixed origin, and the path it takes from them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/windows/webview2_assets.hpp"

namespace orvane::windows {
namespace {

constexpr const char* origin = "http://tarnwell.localhost";

TEST(WebView2Assets, RequestPathsOfTheOwnOriginOnly)
{
    // An accepted path keeps its percent-encoding and trailing slash but loses query and fragment.
    // The refused rows have no slash after the origin, a port, a longer host name or another
    // scheme.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"http://tarnwell.localhost/", "/"},
        {"http://tarnwell.localhost/12/alarm?from=link#top", "/12/alarm"},
        {"http://tarnwell.localhost/assets/logo%2Esvg", "/assets/logo%2Esvg"},
        {"http://tarnwell.localhost/journal/", "/journal/"},
        {"http://tarnwell.localhost", std::nullopt},
        {"http://tarnwell.localhost:8080/", std::nullopt},
        {"http://tarnwell.localhost.evil.example/", std::nullopt},
        {"https://tarnwell.localhost/", std::nullopt},
    };
    for (const auto& [url, path] : cases)
        EXPECT_EQ(request_path(url, origin), path) << url;
}

} // namespace
} // namespace orvane::windows
