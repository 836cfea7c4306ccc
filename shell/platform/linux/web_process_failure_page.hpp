#pragma once

#include <cstddef>
#include <functional>

#include <adwaita.h>
#include <webkit/webkit.h>

#include "platform/linux/gobject_ptr.hpp"

namespace orvane::gtk {

// The program's own page for the time when no web process can show anything: it is drawn by
// GTK, not by the web view, says in German why the page is gone and offers to try again.
// The widget belongs to the window it is placed in. Main loop only.
class WebProcessFailurePage {
public:
    WebProcessFailurePage();
    WebProcessFailurePage(const WebProcessFailurePage&) = delete;
    WebProcessFailurePage& operator=(const WebProcessFailurePage&) = delete;

    GtkWidget* widget() const { return page_; }

    // Shows why the web process was given up on after `restarts` restarts; `retry` runs once
    // when the user presses "Erneut versuchen".
    void explain(WebKitWebProcessTerminationReason reason, std::size_t restarts, std::function<void()> retry);

    // Puts the keyboard focus on the button, so that Enter tries again.
    void focus_retry();

private:
    static void on_retry_clicked(GtkButton* button, gpointer self);

    GtkWidget* page_ = nullptr;
    GtkWidget* retry_button_ = nullptr;
    std::function<void()> retry_;
    SignalConnection clicked_connection_;
};

} // namespace orvane::gtk
