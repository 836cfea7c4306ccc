#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <adwaita.h>
#include <webkit/webkit.h>

#include "core/shell_config.hpp"
#include "platform/linux/gobject_ptr.hpp"
#include "platform/linux/web_process_failure_page.hpp"

namespace orvane::gtk {

struct WebViewOptions {
    WebKitWebContext* context = nullptr;
    WebKitNetworkSession* network_session = nullptr;
    bool controlled_by_automation = false;
    std::vector<std::string> page_scripts; // injected at document start, shell origin only
    std::string origin;                    // "tarnwell://localhost"
};

// The window `main`: its title bar above the web view (or the failure page). Main loop only.
// The GtkWindow owns itself (GTK keeps toplevels alive); this object must outlive it or be told
// it is gone.
//
// Built in two steps, so that the web process starts as early as it can: the web view alone,
// which can load before anything of libadwaita is set up, then the window around it.
class MainWindow {
public:
    // The web view; needs GTK only.
    MainWindow(const WindowConfig& config, const WebViewOptions& options);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    // Sets libadwaita up (once per process) and puts the web view into the window. Once.
    void build_window(GtkApplication* application, const WindowConfig& config);

    GtkWindow* window() const { return window_; }
    WebKitWebView* web_view() const { return web_view_; }
    const std::string& label() const { return label_; }
    bool alive() const { return window_ != nullptr; }

    // Runs in every later document of the shell's origin before the page's own scripts. A
    // script added while the first document is on its way still reaches it: the web process
    // receives it before the shell can answer the document's request.
    void add_page_script(const std::string& source);
    void load(const std::string& uri);
    void present();

    // Shows the program's own failure page in place of the web view, with the keyboard focus
    // on its button; `retry` runs when the user presses it (the web view is back by then).
    void show_failure(WebKitWebProcessTerminationReason reason, std::size_t restarts, std::function<void()> retry);
    void show_web_view();
    // Takes the keyboard focus only when the window is visible and not minimized.
    void focus_if_shown();

private:
    void build_web_view(const WindowConfig& config, const WebViewOptions& options);
    GtkWidget* title_bar();
    WebProcessFailurePage& failure_page();
    void show_page(GtkWidget* page);
    void install_file_drop(const WindowConfig& config);
    static void on_destroy(GtkWidget* widget, gpointer self);
    static void on_close_request(WebKitWebView* view, gpointer self);

    std::string label_;
    std::string origin_;
    GtkWindow* window_ = nullptr;
    GtkStack* pages_ = nullptr; // the web view, or the failure page while no web process runs
    WebKitWebView* web_view_ = nullptr;
    // Made when a failure is first shown: most runs never need it.
    std::unique_ptr<WebProcessFailurePage> failure_page_;
    SignalConnection destroy_connection_;
    SignalConnection close_connection_;
    SignalConnection drop_connection_;
};

} // namespace orvane::gtk
