#include "platform/linux/main_window.hpp"

#include <utility>

#include "core/log.hpp"
#include "platform/linux/webkit_bridge.hpp"

namespace orvane::gtk {

namespace {

// Scripts run in the top frame of the shell's own documents only, before the page's own.
void add_document_start_script(WebKitUserContentManager* manager, const std::string& source, const std::string& origin)
{
    const std::string allowed = origin + "/*";
    const char* allow_list[] = {allowed.c_str(), nullptr};
    CHandle<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        allow_list, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

GObjectPtr<WebKitUserContentManager> content_manager_with(const std::vector<std::string>& scripts,
                                                          const std::string& origin)
{
    auto manager = adopt(webkit_user_content_manager_new());
    WebKitBridge::prepare(manager.get(), origin);
    for (const auto& source : scripts)
        add_document_start_script(manager.get(), source, origin);
    return manager;
}

GObjectPtr<WebKitSettings> settings_for(const WindowConfig& config)
{
    auto settings = adopt(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), config.javascript);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings.get(), FALSE);
    // Without a configured user agent WebKit keeps its own default.
    if (config.user_agent)
        webkit_settings_set_user_agent(settings.get(), config.user_agent->c_str());
    return settings;
}

gboolean on_files_dropped(GtkDropTarget*, const GValue* value, double, double, gpointer)
{
    // The shell takes file drops itself so that the web view never navigates to a
    // dropped file. The user interface has no use for them yet.
    if (G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) {
        // The list still belongs to the GValue, so it is counted here but not freed.
        auto* files = static_cast<GSList*>(g_value_get_boxed(value));
        log::info("{} file(s) dropped on the window", g_slist_length(files));
    }
    // TRUE reports the drop as handled, even for a value that is not a file list.
    return TRUE;
}

} // namespace

MainWindow::MainWindow(const WindowConfig& config, const WebViewOptions& options)
    : label_(config.label), origin_(options.origin)
{
    build_web_view(config, options);
}

void MainWindow::build_window(GtkApplication* application, const WindowConfig& config)
{
    adw_init();
    window_ = GTK_WINDOW(adw_application_window_new(application));
    gtk_window_set_title(window_, config.title.c_str());
    // The icon installed under the application's id (as the desktop entry names it).
    if (const char* id = g_application_get_application_id(G_APPLICATION(application)))
        gtk_window_set_icon_name(window_, id);
    gtk_window_set_default_size(window_, config.width, config.height);
    gtk_window_set_resizable(window_, config.resizable);
    gtk_window_set_decorated(window_, config.decorations);
    gtk_window_set_deletable(window_, config.closable);
    if (config.maximized)
        gtk_window_maximize(window_);
    if (config.fullscreen)
        gtk_window_fullscreen(window_);

    pages_ = GTK_STACK(gtk_stack_new());
    gtk_widget_set_vexpand(GTK_WIDGET(pages_), TRUE);
    gtk_stack_add_named(pages_, GTK_WIDGET(web_view_), "web-view");
    show_page(GTK_WIDGET(web_view_));
    // The header bar sits above the stack, so the failure page keeps the same title bar.
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    if (config.decorations)
        gtk_box_append(GTK_BOX(content), title_bar());
    gtk_box_append(GTK_BOX(content), GTK_WIDGET(pages_));
    adw_application_window_set_content(ADW_APPLICATION_WINDOW(window_), content);
    install_file_drop(config);
    destroy_connection_ = SignalConnection(window_, g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this));
}

MainWindow::~MainWindow()
{
    destroy_connection_.disconnect();
    close_connection_.disconnect();
    drop_connection_.disconnect();
    if (window_)
        gtk_window_destroy(window_);
    else if (web_view_)
        g_object_unref(g_object_ref_sink(web_view_)); // never placed in a window
}

void MainWindow::build_web_view(const WindowConfig& config, const WebViewOptions& options)
{
    auto manager = content_manager_with(options.page_scripts, options.origin);
    auto settings = settings_for(config);
    web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                             "web-context", options.context,
                                             "network-session", options.network_session,
                                             "user-content-manager", manager.get(),
                                             "settings", settings.get(),
                                             "is-controlled-by-automation", options.controlled_by_automation,
                                             nullptr));
    // Closing the page (window.close(), or the end of an automation session) closes the window.
    close_connection_ = SignalConnection(web_view_, g_signal_connect(web_view_, "close", G_CALLBACK(on_close_request), this));
}

// An AdwApplicationWindow draws no title bar of its own: without this one a desktop that leaves
// the decorations to GTK (GNOME) shows no title, no window controls and nothing to drag. The page
// has its own top bar, so this one stays slim and quiet: flat (it takes the window's colour, light
// or dark) and as compact as the title bar GTK draws for its own default decorations. The window
// controls follow the desktop's button layout, and the bar leaves while the page is full screen.
GtkWidget* MainWindow::title_bar()
{
    GtkWidget* header = adw_header_bar_new();
    gtk_widget_add_css_class(header, "flat");
    gtk_widget_add_css_class(header, "default-decoration");
    g_object_bind_property(window_, "fullscreened", header, "visible",
                           static_cast<GBindingFlags>(G_BINDING_SYNC_CREATE | G_BINDING_INVERT_BOOLEAN));
    return header;
}

void MainWindow::install_file_drop(const WindowConfig& config)
{
    if (!config.file_drop_handled_by_shell)
        return;
    GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    // The capture phase runs from the window down to its children, so this target sees the drop
    // before the web view does.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
    drop_connection_ = SignalConnection(target, g_signal_connect(target, "drop", G_CALLBACK(on_files_dropped), nullptr));
    // The window takes ownership of the target here, so this class never releases it.
    gtk_widget_add_controller(GTK_WIDGET(window_), GTK_EVENT_CONTROLLER(target));
}

void MainWindow::add_page_script(const std::string& source)
{
    // Once the window is gone the script is ignored without an error. A document that has already
    // started does not get it, since injection happens at document start.
    if (web_view_)
        add_document_start_script(webkit_web_view_get_user_content_manager(web_view_), source, origin_);
}

void MainWindow::load(const std::string& uri)
{
    webkit_web_view_load_uri(web_view_, uri.c_str());
}

void MainWindow::show_failure(WebKitWebProcessTerminationReason reason, std::size_t restarts,
                              std::function<void()> retry)
{
    if (!window_)
        return;
    auto& page = failure_page();
    page.explain(reason, restarts, [this, retry = std::move(retry)] {
        show_web_view();
        retry();
    });
    show_page(page.widget());
    page.focus_retry();
}

WebProcessFailurePage& MainWindow::failure_page()
{
    if (!failure_page_) {
        failure_page_ = std::make_unique<WebProcessFailurePage>();
        gtk_stack_add_named(pages_, failure_page_->widget(), "failure");
    }
    return *failure_page_;
}

void MainWindow::show_web_view()
{
    if (!window_)
        return;
    show_page(GTK_WIDGET(web_view_));
    gtk_widget_grab_focus(GTK_WIDGET(web_view_));
}

// GTK 4.8 tells assistive technology that the page a stack hides is still visible, so a
// screen reader would find the web view beside the failure page; the hidden one says so.
void MainWindow::show_page(GtkWidget* page)
{
    gtk_stack_set_visible_child(pages_, page);
    for (GtkWidget* each : {GTK_WIDGET(web_view_), failure_page_ ? failure_page_->widget() : nullptr})
        if (each)
            gtk_accessible_update_state(GTK_ACCESSIBLE(each), GTK_ACCESSIBLE_STATE_HIDDEN, each != page, -1);
}

void MainWindow::present()
{
    gtk_window_present(window_);
}

void MainWindow::focus_if_shown()
{
    // gtk_window_present would also show a hidden window and restore a minimized one, so both
    // cases return before it. A window configured as not visible thus stays hidden when a focus
    // request arrives.
    if (!window_ || !gtk_widget_get_visible(GTK_WIDGET(window_)))
        return;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
    if (surface && GDK_IS_TOPLEVEL(surface) &&
        (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED))
        return;
    gtk_window_present(window_);
}

void MainWindow::on_destroy(GtkWidget*, gpointer self)
{
    auto* window = static_cast<MainWindow*>(self);
    window->destroy_connection_ = {};
    window->close_connection_ = {};
    window->drop_connection_ = {};
    // These pointers own nothing, so they are cleared as soon as GTK announces the destruction;
    // the destructor then does not destroy the window a second time.
    window->window_ = nullptr;
    window->pages_ = nullptr;
    window->web_view_ = nullptr;
}

void MainWindow::on_close_request(WebKitWebView*, gpointer self)
{
    auto* window = static_cast<MainWindow*>(self);
    if (window->window_)
        gtk_window_destroy(window->window_);
}

} // namespace orvane::gtk
