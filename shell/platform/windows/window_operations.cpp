/*
 * Answers the page's questions about its window, the monitors and the cursor, and toggles the
 * maximized state. A table pairs each command name with a function that takes a window handle and
 * returns an answer. One shared wrapper finds the window by label, checks that it is alive and
 * only then calls that function, so the table's entries need no such checks. The two commands that
 * list windows and web views are registered apart, since they have no target window. Everything is
 * registered to run on the main loop.
 */
#include "platform/windows/window_operations.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "bridge/arguments.hpp"
#include "platform/windows/wide_text.hpp"

namespace orvane::windows {

namespace {

// Every window operation names its window; the calling page's own when it names none.
struct WindowArgs {
    std::optional<std::string> label;
};

// The JSON library finds this function by its name and parameter types when the wrapper below
// calls get<WindowArgs>(), so neither can change freely.
void from_json(const Json& args, WindowArgs& out)
{
    bridge::read_optional(args, "label", out.label);
}

using Query = std::function<bridge::Answer(HWND)>;

// Right and bottom lie just outside the rectangle, so the plain difference is the size: left 100
// and right 900 give a width of 800.
Json size_of(const RECT& area)
{
    return Json{{"width", area.right - area.left}, {"height", area.bottom - area.top}};
}

Json position_of(LONG x, LONG y)
{
    return Json{{"x", x}, {"y", y}};
}

// The default DPI is 96, so 144 gives 1.5. The cast comes first because an integer division would
// give 1.
double scale_of(UINT dpi)
{
    return static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI;
}

// Describes the whole monitor, taskbar included, in virtual-screen coordinates; a monitor left of
// the primary one has a negative x. The result is JSON null when Windows cannot describe the
// monitor.
Json monitor_record(HMONITOR monitor, UINT dpi)
{
    MONITORINFOEXW info{};
    // The size tells Windows that this is the extended structure; without it the device name would
    // not be filled in.
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info))
        return Json();
    return Json{{"name", to_utf8(info.szDevice)},
                {"size", size_of(info.rcMonitor)},
                {"position", position_of(info.rcMonitor.left, info.rcMonitor.top)},
                {"scaleFactor", scale_of(dpi)}};
}

// `list` carries the address of a pair on the caller's stack. That works because
// EnumDisplayMonitors makes all its calls before it returns.
BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    // A monitor's own scale is not asked for: the window's stands for all (as on the other
    // platforms, where a window reports the scale of the display it is on).
    auto& monitors = *reinterpret_cast<std::pair<Json*, UINT>*>(list);
    monitors.first->push_back(monitor_record(monitor, monitors.second));
    // FALSE would end the enumeration at this monitor.
    return TRUE;
}

bridge::Answer flag(bool value)
{
    return bridge::answer(value);
}

bridge::Answer not_available(const char* what)
{
    return bridge::refuse(std::string(what) + " is not available on this platform", ErrorKind::not_found);
}

bool has_style(HWND window, LONG_PTR style)
{
    return (GetWindowLongPtrW(window, GWL_STYLE) & style) != 0;
}

// The reported length leaves out the closing NUL, so the buffer has one character more. The resize
// then keeps what was really copied: a five-letter title gets a buffer of 6 and ends with 5, and
// an empty title ends empty.
std::string title_of(HWND window)
{
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
    return to_utf8(title);
}

// The apps' light or dark setting of the user's personalisation; light when it is not set.
const char* theme()
{
    // Preset to 1 because the call's result is not looked at: a missing value leaves this as it
    // is, which means light.
    DWORD light = 1;
    DWORD size = sizeof(light);
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                 L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    return light ? "light" : "dark";
}

} // namespace

void add_window_operations(bridge::Bridge& bridge, std::function<MainWindow*(std::string_view)> window)
{
    const std::pair<const char*, Query> queries[] = {
        {"window:scale_factor", [](HWND w) { return bridge::answer(scale_of(GetDpiForWindow(w))); }},
        {"window:inner_size", [](HWND w) {
             // A client rectangle starts at (0, 0), so this is the area inside the frame and title
             // bar.
             RECT area{};
             GetClientRect(w, &area);
             return bridge::answer(size_of(area));
         }},
        {"window:outer_size", [](HWND w) {
             RECT area{};
             GetWindowRect(w, &area);
             return bridge::answer(size_of(area));
         }},
        {"window:inner_position", [](HWND w) {
             // The client area's own corner, (0, 0), converted to screen coordinates.
             POINT origin{0, 0};
             ClientToScreen(w, &origin);
             return bridge::answer(position_of(origin.x, origin.y));
         }},
        {"window:outer_position", [](HWND w) {
             RECT area{};
             GetWindowRect(w, &area);
             return bridge::answer(position_of(area.left, area.top));
         }},
        {"window:is_fullscreen", [](HWND) { return flag(false); }},
        {"window:is_maximized", [](HWND w) { return flag(IsZoomed(w) != FALSE); }},
        {"window:is_minimized", [](HWND w) { return flag(IsIconic(w) != FALSE); }},
        {"window:is_focused", [](HWND w) { return flag(GetForegroundWindow() == w); }},
        {"window:is_decorated", [](HWND w) { return flag(has_style(w, WS_CAPTION)); }},
        {"window:is_resizable", [](HWND w) { return flag(has_style(w, WS_THICKFRAME)); }},
        {"window:is_maximizable", [](HWND w) { return flag(has_style(w, WS_MAXIMIZEBOX)); }},
        {"window:is_minimizable", [](HWND w) { return flag(has_style(w, WS_MINIMIZEBOX)); }},
        {"window:is_closable", [](HWND w) { return flag(has_style(w, WS_SYSMENU)); }},
        {"window:is_visible", [](HWND w) { return flag(IsWindowVisible(w) != FALSE); }},
        {"window:is_enabled", [](HWND w) { return flag(IsWindowEnabled(w) != FALSE); }},
        {"window:is_always_on_top", [](HWND w) {
             // The topmost flag is an extended style, which has_style does not read.
             return flag((GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
         }},
        {"window:title", [](HWND w) { return bridge::answer(title_of(w)); }},
        {"window:theme", [](HWND) { return bridge::answer(theme()); }},
        {"window:current_monitor", [](HWND w) {
             // Asking for the nearest monitor gives a result even for a window that lies off every
             // screen.
             return bridge::answer(monitor_record(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), GetDpiForWindow(w)));
         }},
        {"window:primary_monitor", [](HWND w) {
             // The primary monitor's top left corner is the origin of the virtual screen, so this
             // point lies on it.
             return bridge::answer(monitor_record(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), GetDpiForWindow(w)));
         }},
        {"window:available_monitors", [](HWND w) {
             // Created as an array so that an enumeration that adds nothing answers [] and not
             // null.
             Json list = Json::array();
             std::pair<Json*, UINT> monitors{&list, GetDpiForWindow(w)};
             EnumDisplayMonitors(nullptr, nullptr, &add_monitor, reinterpret_cast<LPARAM>(&monitors));
             return bridge::answer(std::move(list));
         }},
        {"window:monitor_from_point", [](HWND) { return not_available("a monitor lookup by point"); }},
        {"window:cursor_position", [](HWND) {
             POINT cursor{};
             if (!GetCursorPos(&cursor))
                 return not_available("the cursor position");
             return bridge::answer(position_of(cursor.x, cursor.y));
         }},
        {"window:toggle_maximize", [](HWND w) {
             // The direction depends on the state at the time of the call: a maximized window is
             // restored, any other is maximized.
             ShowWindow(w, IsZoomed(w) ? SW_RESTORE : SW_MAXIMIZE);
             return bridge::answer();
         }},
        {"webview:webview_position", [](HWND) { return bridge::answer(position_of(0, 0)); }},
        {"webview:webview_size", [](HWND w) {
             // The same measure as window:inner_size, in keeping with the fixed position (0, 0)
             // above: the web view is reported as filling the client area.
             RECT area{};
             GetClientRect(w, &area);
             return bridge::answer(size_of(area));
         }},
        {"webview:internal_toggle_devtools", [](HWND) {
             return bridge::Answer(
                 bridge::refuse("the developer tools are not available in this build", ErrorKind::not_found));
         }},
    };
    // Each handler captures copies of `window` and `query`, since the table is gone once this
    // function returns.
    for (const auto& [command, query] : queries) {
        bridge.add(command, bridge::RunOn::main_loop, [window, query](const bridge::CallContext& call) {
            // The window is looked up at each call and not at registration, so one that has closed
            // since is refused by label and no query receives its handle.
            auto label = call.args.get<WindowArgs>().label.value_or(call.page.window_label());
            MainWindow* target = window(label);
            if (!target || !target->alive())
                return bridge::Answer(bridge::refuse("window not found: " + label, ErrorKind::not_found));
            return query(target->handle());
        });
    }
    // Only the label "main" is looked up. A window that is absent or no longer alive gives an
    // empty list, not an error.
    bridge.add("window:get_all_windows", bridge::RunOn::main_loop, [window](const bridge::CallContext&) {
        MainWindow* main = window("main");
        return bridge::answer(main && main->alive() ? Json::array({"main"}) : Json::array());
    });
    bridge.add("webview:get_all_webviews", bridge::RunOn::main_loop, [window](const bridge::CallContext&) {
        MainWindow* main = window("main");
        // The outer braces are the array's list and the next ones its single object, giving
        // [{"label":"main","windowLabel":"main"}].
        return bridge::answer(main && main->alive() ? Json::array({{{"label", "main"}, {"windowLabel", "main"}}})
                                                    : Json::array());
    });
}

} // namespace orvane::windows
