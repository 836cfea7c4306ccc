/*
 * Registers the window and web view commands that a page can call. Most are entries in a table
 * that pairs a command name with a function on a window; one shared handler finds the window by
 * label, checks that it is alive and runs the function. The two listing commands are registered
 * separately, since they answer with an empty list where the others refuse. All of them run on the
 * main loop, as GTK calls must.
 */
#include "platform/linux/window_operations.hpp"

#include <adwaita.h>

#include "bridge/arguments.hpp"

namespace orvane::gtk {

namespace {

// Every window operation names its window; the calling page's own when it names none.
struct WindowArgs {
    std::optional<std::string> label;
};

void from_json(const Json& args, WindowArgs& out)
{
    bridge::read_optional(args, "label", out.label);
}

using Query = std::function<bridge::Answer(MainWindow&)>;

// A window has no surface until it is realized, so each state reads as false before that. The
// state is a set of bits, of which the mask picks one.
bool has_state(GtkWindow* window, GdkToplevelState state)
{
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    return surface && GDK_IS_TOPLEVEL(surface) && (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & state);
}

Json size_of(GtkWidget* widget)
{
    // GTK measures in logical pixels, and the answer is in device pixels: a width of 800 at scale
    // 2 gives 1600. A widget without a layout yet gives 0.
    int scale = gtk_widget_get_scale_factor(widget);
    return Json{{"width", gtk_widget_get_width(widget) * scale}, {"height", gtk_widget_get_height(widget) * scale}};
}

Json monitor_record(GdkMonitor* monitor)
{
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    int scale = gdk_monitor_get_scale_factor(monitor);
    const char* connector = gdk_monitor_get_connector(monitor);
    // Position and size are scaled alike: a monitor at x 1920 with scale 2 is reported at 3840. A
    // monitor without a connector name gets a JSON null as its name.
    return Json{{"name", connector ? Json(connector) : Json()},
                {"size", {{"width", area.width * scale}, {"height", area.height * scale}}},
                {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
                {"scaleFactor", scale}};
}

Json monitors(GtkWindow* window)
{
    Json list = Json::array();
    GListModel* all = gdk_display_get_monitors(gtk_widget_get_display(GTK_WIDGET(window)));
    for (guint i = 0; i < g_list_model_get_n_items(all); ++i) {
        // The list hands out a new reference with each item, which adopt() takes over and releases
        // after the record is made.
        auto monitor = adopt(GDK_MONITOR(g_list_model_get_item(all, i)));
        list.push_back(monitor_record(monitor.get()));
    }
    return list;
}

Json current_monitor(GtkWindow* window)
{
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    // The monitor is only borrowed from the display, so it is not adopted. Without a surface, or
    // when GDK finds no monitor for it, the answer is a JSON null.
    GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_surface(gtk_widget_get_display(GTK_WIDGET(window)), surface)
                                  : nullptr;
    return monitor ? monitor_record(monitor) : Json();
}

// GTK's gboolean is an int; the bool parameter makes the page receive true or false instead of 1
// or 0.
bridge::Answer flag(bool value)
{
    return bridge::answer(value);
}

// For queries that GTK cannot answer: the page gets an error that names the feature, not an
// invented value.
bridge::Answer not_available(const char* what)
{
    return bridge::refuse(std::string(what) + " is not available on this platform", ErrorKind::not_found);
}

} // namespace

void add_window_operations(bridge::Bridge& bridge, std::function<MainWindow*(std::string_view)> window)
{
    const std::pair<const char*, Query> queries[] = {
        {"window:scale_factor", [](MainWindow& w) { return bridge::answer(gtk_widget_get_scale_factor(GTK_WIDGET(w.window()))); }},
        {"window:inner_size", [](MainWindow& w) { return bridge::answer(size_of(GTK_WIDGET(w.web_view()))); }},
        {"window:outer_size", [](MainWindow& w) { return bridge::answer(size_of(GTK_WIDGET(w.window()))); }},
        // GTK 4 does not expose window positions (Wayland has none to give).
        {"window:inner_position", [](MainWindow&) { return not_available("the window position"); }},
        {"window:outer_position", [](MainWindow&) { return not_available("the window position"); }},
        {"window:is_fullscreen", [](MainWindow& w) { return flag(gtk_window_is_fullscreen(w.window())); }},
        {"window:is_maximized", [](MainWindow& w) { return flag(gtk_window_is_maximized(w.window())); }},
        {"window:is_minimized", [](MainWindow& w) { return flag(has_state(w.window(), GDK_TOPLEVEL_STATE_MINIMIZED)); }},
        {"window:is_focused", [](MainWindow& w) { return flag(gtk_window_is_active(w.window())); }},
        {"window:is_decorated", [](MainWindow& w) { return flag(gtk_window_get_decorated(w.window())); }},
        {"window:is_resizable", [](MainWindow& w) { return flag(gtk_window_get_resizable(w.window())); }},
        {"window:is_maximizable", [](MainWindow& w) { return flag(gtk_window_get_resizable(w.window())); }},
        {"window:is_minimizable", [](MainWindow&) { return flag(true); }},
        {"window:is_closable", [](MainWindow& w) { return flag(gtk_window_get_deletable(w.window())); }},
        {"window:is_visible", [](MainWindow& w) { return flag(gtk_widget_get_visible(GTK_WIDGET(w.window()))); }},
        {"window:is_enabled", [](MainWindow& w) { return flag(gtk_widget_get_sensitive(GTK_WIDGET(w.window()))); }},
        {"window:is_always_on_top", [](MainWindow&) { return flag(false); }},
        {"window:title", [](MainWindow& w) {
             const char* title = gtk_window_get_title(w.window());
             // A window without a title gives an empty string, so the page always receives text.
             return bridge::answer(title ? title : "");
         }},
        {"window:theme", [](MainWindow&) {
             // The style manager's setting holds for the whole application, so the window plays no
             // part in the answer.
             return bridge::answer(adw_style_manager_get_dark(adw_style_manager_get_default()) ? "dark" : "light");
         }},
        {"window:current_monitor", [](MainWindow& w) { return bridge::answer(current_monitor(w.window())); }},
        {"window:primary_monitor", [](MainWindow& w) { return bridge::answer(current_monitor(w.window())); }},
        {"window:available_monitors", [](MainWindow& w) { return bridge::answer(monitors(w.window())); }},
        {"window:monitor_from_point", [](MainWindow&) { return not_available("a monitor lookup by point"); }},
        {"window:cursor_position", [](MainWindow&) { return not_available("the cursor position"); }},
        {"window:toggle_maximize", [](MainWindow& w) {
             // Both calls are requests that the window manager carries out later or may ignore.
             // The answer is therefore empty, and the new state has to be asked for with
             // "window:is_maximized".
             if (gtk_window_is_maximized(w.window()))
                 gtk_window_unmaximize(w.window());
             else
                 gtk_window_maximize(w.window());
             return bridge::answer();
         }},
        {"webview:webview_position", [](MainWindow&) { return bridge::answer(Json{{"x", 0}, {"y", 0}}); }},
        {"webview:webview_size", [](MainWindow& w) { return bridge::answer(size_of(GTK_WIDGET(w.web_view()))); }},
        {"webview:internal_toggle_devtools", [](MainWindow& w) {
             WebKitSettings* settings = webkit_web_view_get_settings(w.web_view());
             // The explicit Answer gives this return the same type as the one at the end, which a
             // lambda with a deduced return type needs.
             if (!webkit_settings_get_enable_developer_extras(settings))
                 return bridge::Answer(
                     bridge::refuse("the developer tools are not available in this build", ErrorKind::not_found));
             WebKitWebInspector* inspector = webkit_web_view_get_inspector(w.web_view());
             // An inspector in a window of its own is not attached but still has a web view, so
             // both are tested to find out whether it is open.
             if (webkit_web_inspector_is_attached(inspector) || webkit_web_inspector_get_web_view(inspector))
                 webkit_web_inspector_close(inspector);
             else
                 webkit_web_inspector_show(inspector);
             return bridge::answer();
         }},
    };
    for (const auto& [command, query] : queries) {
        // The handler copies the lookup function and the query, because the table is gone once
        // this function returns. The window is looked up at each call, so one that has closed
        // since registration is noticed.
        bridge.add(command, bridge::RunOn::main_loop, [window, query](const bridge::CallContext& call) {
            // A call from the window "main" without a label asks about "main"; with the label
            // "other" it asks about that window instead.
            auto label = call.args.get<WindowArgs>().label.value_or(call.page.window_label());
            MainWindow* target = window(label);
            // An unknown label gives null, and a known window may have closed already; the page
            // gets the same refusal for both.
            if (!target || !target->alive())
                return bridge::Answer(bridge::refuse("window not found: " + label, ErrorKind::not_found));
            return query(*target);
        });
    }
    // "main" is the one label looked up here, so the list has one entry or none. Another window
    // would have to be added here and in the next command.
    bridge.add("window:get_all_windows", bridge::RunOn::main_loop, [window](const bridge::CallContext&) {
        MainWindow* main = window("main");
        return bridge::answer(main && main->alive() ? Json::array({"main"}) : Json::array());
    });
    bridge.add("webview:get_all_webviews", bridge::RunOn::main_loop, [window](const bridge::CallContext&) {
        MainWindow* main = window("main");
        // The outer braces make a list with one object in it,
        // {"label":"main","windowLabel":"main"}; the inner pairs become its members.
        return bridge::answer(main && main->alive() ? Json::array({{{"label", "main"}, {"windowLabel", "main"}}})
                                                    : Json::array());
    });
}

} // namespace orvane::gtk
