/*
 * Assembles the shell's configuration from constants and build settings, then checks it before
 * handing it out. The HTTP limits come from the build settings too, with the environment able to
 * shorten one of them. A failed window check replaces the whole result, so a caller gets either a
 * checked configuration or an error.
 */
#include "core/shell_config.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/build_settings.hpp"
#include "core/url.hpp"

namespace orvane {

const WindowConfig* ShellConfig::window(std::string_view label) const
{
    // The pointer leads into windows, so it holds only while this configuration lives and the list
    // is unchanged.
    auto it = std::ranges::find(windows, label, &WindowConfig::label);
    return it == windows.end() ? nullptr : &*it;
}

HttpLimits http_limits_from_environment()
{
    HttpLimits limits{std::chrono::seconds(build_settings::http_stall_seconds),
                      std::chrono::seconds(build_settings::http_total_seconds)};
    const char* stall = std::getenv("ORVANE_HTTP_STALL_SECONDS");
    if (!stall || !*stall)
        return limits;
    char* end = nullptr;
    const long seconds = std::strtol(stall, &end, 10);
    // The whole text must be a number in range: with a total of 60, "5" is taken, while "5s", "0"
    // and "61" leave the built-in limit.
    if (*end == '\0' && seconds >= 1 && seconds <= limits.total.count())
        limits.stall = std::chrono::seconds(seconds);
    return limits;
}

namespace {

Result<void> check_windows(const ShellConfig& config, const AssetExists& asset_exists)
{
    std::set<std::string_view> labels;
    for (const auto& window : config.windows) {
        // insert reports false for a label already seen; the views point into config, which
        // outlives the set.
        if (!labels.insert(window.label).second)
            return fail(ErrorKind::invalid_argument, "duplicate window label " + window.label);
        // Pages are stored without the leading slash of a request path: "index.html" is looked up
        // as "/index.html".
        if (!asset_exists("/" + window.page))
            return fail(ErrorKind::not_found, "window " + window.label + " opens " + window.page +
                                                  ", which is not in the asset table");
    }
    return {};
}

} // namespace

Result<ShellConfig> build_shell_config(const AssetExists& asset_exists)
{
    ShellConfig config{
        .product_name = "Orvane",
        .version = {2, 5, 2},
        .identifier = "com.tarnwell.quickactions",
        .windows = {WindowConfig{}},
        .development_url = std::nullopt,
        .deep_link_schemes = {"tarnwell-orvane"},
        .asset_scheme = "tarnwell",
        .asset_host = "localhost",
        .tile_service_origin = url_origin(build_settings::tile_service_url).value_or(""),
        .http_limits = http_limits_from_environment(),
        .updater = {std::vector<std::string>(build_settings::update_endpoints.begin(),
                                             build_settings::update_endpoints.end()),
                    std::string(build_settings::update_public_key), WindowsInstallMode::passive},
    };
    if (auto checked = check_windows(config, asset_exists); !checked)
        return std::unexpected(checked.error());
    return config;
}

} // namespace orvane
