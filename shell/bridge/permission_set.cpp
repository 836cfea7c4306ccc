#include "bridge/permission_set.hpp"

#include <algorithm>

namespace orvane::bridge {

bool PermissionSet::allows(std::string_view window, std::string_view command) const
{
    return std::ranges::any_of(grants_, [&](const Grant& grant) {
        return grant.window == window && grant.command == command;
    });
}

namespace {

// Scoped operations (HTTP client, URL opener) check their address scope themselves.
constexpr PermissionSet::Grant main_window_grants[] = {
    // settings store
    {"main", "store:open"}, {"main", "store:find"}, {"main", "store:set"}, {"main", "store:get"},
    {"main", "store:has"}, {"main", "store:delete"}, {"main", "store:clear"}, {"main", "store:reset"},
    {"main", "store:keys"}, {"main", "store:values"}, {"main", "store:entries"}, {"main", "store:length"},
    {"main", "store:reload"}, {"main", "store:save"},
    // protected values of the settings store (sign-in tokens)
    {"main", "store:protect"}, {"main", "store:unprotect"},
    // HTTP client
    {"main", "http:prepare"}, {"main", "http:send"}, {"main", "http:read_body"}, {"main", "http:cancel"},
    {"main", "http:fetch"},
    // URL opener
    {"main", "opener:open_url"}, {"main", "opener:reveal_item_in_dir"},
    // events
    {"main", "event:listen"}, {"main", "event:unlisten"}, {"main", "event:emit"}, {"main", "event:emit_to"},
    // deep links
    {"main", "deep-link:get_current"},
    // operating-system information (not the host name)
    {"main", "os:arch"}, {"main", "os:exe_extension"}, {"main", "os:family"}, {"main", "os:locale"},
    {"main", "os:os_type"}, {"main", "os:platform"}, {"main", "os:version"},
    // process control: restart, never exit
    {"main", "process:restart"},
    // updater
    {"main", "updater:check"}, {"main", "updater:download"}, {"main", "updater:install"},
    {"main", "updater:download_and_install"},
    // application information
    {"main", "app:name"}, {"main", "app:version"}, {"main", "app:identifier"}, {"main", "app:shell_version"},
    {"main", "app:installer_type"},
    // window: read-only queries and toggling maximize
    {"main", "window:get_all_windows"}, {"main", "window:scale_factor"}, {"main", "window:inner_position"},
    {"main", "window:outer_position"}, {"main", "window:inner_size"}, {"main", "window:outer_size"},
    {"main", "window:is_fullscreen"}, {"main", "window:is_minimized"}, {"main", "window:is_maximized"},
    {"main", "window:is_focused"}, {"main", "window:is_decorated"}, {"main", "window:is_resizable"},
    {"main", "window:is_maximizable"}, {"main", "window:is_minimizable"}, {"main", "window:is_closable"},
    {"main", "window:is_visible"}, {"main", "window:is_enabled"}, {"main", "window:is_always_on_top"},
    {"main", "window:title"}, {"main", "window:current_monitor"}, {"main", "window:primary_monitor"},
    {"main", "window:available_monitors"}, {"main", "window:monitor_from_point"},
    {"main", "window:cursor_position"}, {"main", "window:theme"}, {"main", "window:toggle_maximize"},
    // web view
    {"main", "webview:get_all_webviews"}, {"main", "webview:webview_position"},
    {"main", "webview:webview_size"}, {"main", "webview:internal_toggle_devtools"},
    // resource handles
    {"main", "resources:close"},
    // paths (not offered by this shell; images, menus and tray are not granted at all)
    {"main", "path:resolve_directory"}, {"main", "path:resolve"}, {"main", "path:normalize"},
    {"main", "path:join"}, {"main", "path:dirname"}, {"main", "path:extname"}, {"main", "path:basename"},
    {"main", "path:is_absolute"},
};

} // namespace

const PermissionSet& PermissionSet::program()
{
    static const PermissionSet set(main_window_grants);
    return set;
}

} // namespace orvane::bridge
