#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_table.hpp"
#include "core/error.hpp"

namespace orvane {

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// How the window `main` is created. Fields that a backend cannot honour are
// documented where the backend reads them.
struct WindowConfig {
    std::string label = "main";
    std::string page = "index.html";
    std::string title = "Tarnwell Orvane";
    int width = 800;
    int height = 600;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool shadow = true;
    bool visible = true;
    bool focus = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool transparent = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    bool visible_on_all_workspaces = false;
    bool file_drop_handled_by_shell = true;
    bool zoom_hotkeys = false;
    bool javascript = true;
    bool private_browsing = false;
    std::optional<std::string> user_agent; // empty: the web view's own
};

// When the HTTP client gives up on a transfer that does not end by itself (a dead kept-alive
// connection, a hung proxy): after `stall` without a received byte, or after `total` in all.
struct HttpLimits {
    std::chrono::seconds stall;
    std::chrono::seconds total;
};

// The limits the program is built with. Test hook: the environment variable
// ORVANE_HTTP_STALL_SECONDS (a whole number from 1 to the total limit) shortens the stall
// limit, so that tests see a stalled request fail without waiting the production time.
// Read once, when the configuration is built; no other value can be changed.
HttpLimits http_limits_from_environment();

// The shell's fixed configuration: built once at startup, read-only afterwards and
// shared by every thread without locking.
struct ShellConfig {
    std::string product_name;
    Version version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    std::optional<std::string> development_url; // unset in every release build
    std::optional<std::string> content_security_policy; // unset: no policy is added
    std::string default_service_url;
    std::vector<std::string> deep_link_schemes;
    // The origin under which the embedded user interface is served.
    std::string asset_scheme;
    std::string asset_host;
    HttpLimits http_limits = http_limits_from_environment();

    const WindowConfig* window(std::string_view label) const;
    std::string asset_origin() const { return asset_scheme + "://" + asset_host; }
};

// Builds the configuration and checks that it is usable: the embedded document
// must be present and every window label unique.
Result<ShellConfig> build_shell_config(AssetLookup lookup);

} // namespace orvane
