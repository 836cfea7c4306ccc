#include "core/shell_config.hpp"

#include <algorithm>
#include <set>

#include "core/build_settings.hpp"

namespace orvane {

const WindowConfig* ShellConfig::window(std::string_view label) const
{
    auto it = std::ranges::find(windows, label, &WindowConfig::label);
    return it == windows.end() ? nullptr : &*it;
}

namespace {

Result<void> check_windows(const ShellConfig& config, AssetLookup lookup)
{
    std::set<std::string_view> labels;
    for (const auto& window : config.windows) {
        if (!labels.insert(window.label).second)
            return fail(ErrorKind::invalid_argument, "duplicate window label " + window.label);
        if (!lookup("/" + window.page))
            return fail(ErrorKind::not_found, "window " + window.label + " opens " + window.page +
                                                  ", which is not in the asset table");
    }
    return {};
}

} // namespace

Result<ShellConfig> build_shell_config(AssetLookup lookup)
{
    ShellConfig config{
        .product_name = "Orvane",
        .version = {2, 5, 2},
        .identifier = "com.tarnwell.quickactions",
        .windows = {WindowConfig{}},
        .development_url = std::nullopt,
        .content_security_policy = std::nullopt,
        .default_service_url = std::string(build_settings::default_service_url),
        .deep_link_schemes = {"tarnwell-orvane"},
        .asset_scheme = "tarnwell",
        .asset_host = "localhost",
    };
    if (auto checked = check_windows(config, lookup); !checked)
        return std::unexpected(checked.error());
    return config;
}

} // namespace orvane
