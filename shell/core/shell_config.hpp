#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace orvane {

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// How the window `main` is created.
struct WindowConfig {
    std::string label = "main";
    std::string page = "index.html";
    std::string title = "Tarnwell Orvane";
    int width = 800;
    int height = 600;
    bool resizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool fullscreen = false;
    bool maximized = false;
    bool file_drop_handled_by_shell = true;
    bool javascript = true;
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

// How much of a Windows installer the user sees while it installs an update.
enum class WindowsInstallMode {
    passive,  // progress only, no questions
    quiet,    // nothing at all
    basic_ui, // the installer's own pages
};

// Where the updater asks for releases and the key their signatures must verify with.
struct UpdaterConfig {
    std::vector<std::string> endpoints; // https addresses, with optional placeholders
    std::string public_key;             // base64 of the minisign public-key file
    WindowsInstallMode windows_install_mode = WindowsInstallMode::passive;
};

// The shell's fixed configuration: built once at startup, read-only afterwards and
// shared by every thread without locking.
struct ShellConfig {
    std::string product_name;
    Version version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    std::optional<std::string> development_url; // unset in every release build
    std::vector<std::string> deep_link_schemes;
    // The origin under which the embedded user interface is served.
    std::string asset_scheme;
    std::string asset_host;
    // The origin of the map's tile service, the one other address the page fetches from.
    std::string tile_service_origin;
    HttpLimits http_limits = http_limits_from_environment();
    UpdaterConfig updater;

    const WindowConfig* window(std::string_view label) const;
    std::string asset_origin() const { return asset_scheme + "://" + asset_host; }
};

// Whether the program embeds a file under a request path ("/index.html"); the asset table
// answers it, which lives above this layer.
using AssetExists = std::function<bool(std::string_view)>;

// Builds the configuration and checks that it is usable: the embedded document
// must be present and every window label unique.
Result<ShellConfig> build_shell_config(const AssetExists& asset_exists);

} // namespace orvane
