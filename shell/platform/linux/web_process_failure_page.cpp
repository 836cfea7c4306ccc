#include "platform/linux/web_process_failure_page.hpp"

#include <string>
#include <utility>

#include <spdlog/fmt/fmt.h>

namespace orvane::gtk {

namespace {

std::string reason_text(WebKitWebProcessTerminationReason reason)
{
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "Der Prozess, der die Seite darstellt, ist abgestürzt.";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "Der Prozess, der die Seite darstellt, hat zu viel Arbeitsspeicher gebraucht.";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        return "Der Prozess, der die Seite darstellt, wurde vom Programm beendet.";
    }
    // Reached for a value that the cases do not list, such as one added by a later WebKit.
    return "Der Prozess, der die Seite darstellt, wurde unerwartet beendet.";
}

std::string restarts_text(std::size_t restarts)
{
    // German needs the singular here: 1 gives "einem Neustart", while 3 gives "3 Neustarts".
    if (restarts == 1)
        return "Nach einem Neustart innerhalb einer Minute startet Tarnwell Orvane ihn nicht mehr von selbst neu.";
    return fmt::format("Nach {} Neustarts innerhalb einer Minute startet Tarnwell Orvane ihn nicht mehr von selbst neu.",
                       restarts);
}

} // namespace

WebProcessFailurePage::WebProcessFailurePage()
{
    page_ = adw_status_page_new();
    adw_status_page_set_title(ADW_STATUS_PAGE(page_), "Tarnwell Orvane kann die Anzeige nicht starten");

    retry_button_ = gtk_button_new_with_mnemonic("_Erneut versuchen");
    // GTK 4.8 names a mnemonic button by its raw label and its text together, and a screen
    // reader would say "_Erneut versuchen Erneut versuchen"; without the raw label the name is
    // the text the button shows.
    gtk_accessible_reset_property(GTK_ACCESSIBLE(retry_button_), GTK_ACCESSIBLE_PROPERTY_LABEL);
    gtk_widget_set_halign(retry_button_, GTK_ALIGN_CENTER);
    gtk_widget_add_css_class(retry_button_, "suggested-action");
    gtk_widget_add_css_class(retry_button_, "pill");
    adw_status_page_set_child(ADW_STATUS_PAGE(page_), retry_button_);
    clicked_connection_ = SignalConnection(
        retry_button_, g_signal_connect(retry_button_, "clicked", G_CALLBACK(on_retry_clicked), this));
}

void WebProcessFailurePage::explain(WebKitWebProcessTerminationReason reason, std::size_t restarts,
                                    std::function<void()> retry)
{
    std::string description = reason_text(reason) + " " + restarts_text(restarts);
    // Named only now: the window measures its hidden page too, and the icon, an SVG, would
    // load the SVG renderer into every run for a page that most never show.
    adw_status_page_set_icon_name(ADW_STATUS_PAGE(page_), "dialog-error-symbolic");
    adw_status_page_set_description(ADW_STATUS_PAGE(page_), description.c_str());
    retry_ = std::move(retry);
}

void WebProcessFailurePage::focus_retry()
{
    // GTK keeps the focus per window, so the page has to be placed in one before this call.
    gtk_widget_grab_focus(retry_button_);
}

void WebProcessFailurePage::on_retry_clicked(GtkButton*, gpointer self)
{
    auto* page = static_cast<WebProcessFailurePage*>(self);
    // Taken first: the handler shows the web view again and may explain a new failure later.
    auto retry = std::exchange(page->retry_, nullptr);
    // Empty after the first click, so a second click before the next explain() has no effect.
    if (retry)
        retry();
}

} // namespace orvane::gtk
