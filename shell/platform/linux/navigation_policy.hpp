#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "platform/linux/gobject_ptr.hpp"

namespace orvane::gtk {

// Keeps the window the program's: WebKit's policy decisions, new windows and downloads
// follow bridge/navigation_rule.hpp. A navigation away from the program's documents (a link,
// location.href, a redirect) is refused before any request leaves, and a web, mail or
// telephone address goes to the desktop's default program instead; the page opens no window
// and downloads nothing. A frame's document of another origin is refused when its response
// arrives (the only decision that says which frame it is for), before it is shown or runs a
// script. Main loop only.
class NavigationPolicy {
public:
    using HandOver = std::function<void(const std::string& address)>;

    NavigationPolicy(WebKitWebView* view, std::string origin, HandOver hand_over,
                     std::initializer_list<WebKitNetworkSession*> sessions);
    NavigationPolicy(const NavigationPolicy&) = delete;
    NavigationPolicy& operator=(const NavigationPolicy&) = delete;

private:
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static void on_download_started(WebKitNetworkSession* session, WebKitDownload* download, gpointer self);

    bool decide_navigation(WebKitNavigationAction* action);
    void decide_new_window(WebKitNavigationAction* action);
    bool decide_response(WebKitResponsePolicyDecision* decision);

    std::string origin_;
    HandOver hand_over_;
    std::vector<SignalConnection> connections_;
};

} // namespace orvane::gtk
