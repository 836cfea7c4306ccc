#include "platform/linux/navigation_policy.hpp"

#include "bridge/frame_rule.hpp"
#include "bridge/navigation_rule.hpp"
#include "core/external_address.hpp"
#include "core/log.hpp"
#include "core/url.hpp"

namespace orvane::gtk {

namespace {

// "scheme://host:port" of an address, for the log: a frame's path and query may carry
// anything, the origin is what the refusal is about.
std::string origin_of(const char* url)
{
    return url_origin(url ? url : "").value_or("an address that cannot be read");
}

std::string request_uri(WebKitNavigationAction* action)
{
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

} // namespace

NavigationPolicy::NavigationPolicy(WebKitWebView* view, std::string origin, HandOver hand_over,
                                   std::initializer_list<WebKitNetworkSession*> sessions)
    : origin_(std::move(origin)), hand_over_(std::move(hand_over))
{
    connections_.emplace_back(view, g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this));
    connections_.emplace_back(view, g_signal_connect(view, "create", G_CALLBACK(on_create), this));
    for (auto* session : sessions)
        if (session)
            connections_.emplace_back(
                session, g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), this));
}

gboolean NavigationPolicy::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer self)
{
    auto* policy = static_cast<NavigationPolicy*>(self);
    bool refused = false;
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        refused = policy->decide_navigation(
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
        break;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        policy->decide_new_window(
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
        refused = true;
        break;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        refused = policy->decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
        break;
    default:
        return FALSE;
    }
    if (!refused)
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Returns whether the navigation is refused.
bool NavigationPolicy::decide_navigation(WebKitNavigationAction* action)
{
    const std::string url = request_uri(action);
    auto decision = bridge::decide_navigation(url, origin_);
    switch (decision.verdict) {
    case bridge::NavigationVerdict::load:
        return false;
    case bridge::NavigationVerdict::hand_over:
        log::info("a navigation to {} leaves the program: handed to the desktop", loggable_address(url));
        hand_over_(decision.address);
        return true;
    case bridge::NavigationVerdict::drop:
        log::warn("refused a navigation to {}", loggable_address(url));
        return true;
    }
    return true;
}

void NavigationPolicy::decide_new_window(WebKitNavigationAction* action)
{
    const std::string url = request_uri(action);
    bridge::open_new_window_outside(url, hand_over_);
}

// A frame's document of another origin; and a top-level answer that WebKit cannot show,
// which it would otherwise save as a download. Returns whether the response is refused.
bool NavigationPolicy::decide_response(WebKitResponsePolicyDecision* decision)
{
    if (webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
        if (webkit_response_policy_decision_is_mime_type_supported(decision))
            return false;
        log::warn("refused a download: the program offers none");
        return true;
    }
    // The response's address is the one after any redirect.
    const char* url = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(decision));
    if (!url || bridge::may_load_in_frame(url, origin_))
        return false;
    log::warn("refused a frame of {} inside the program's page", origin_of(url));
    return true;
}

// window.open() and the like: the program has one window. The address goes where a link
// to it would go.
GtkWidget* NavigationPolicy::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self)
{
    static_cast<NavigationPolicy*>(self)->decide_new_window(action);
    return nullptr;
}

void NavigationPolicy::on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer)
{
    log::warn("cancelled a download: the program offers none");
    webkit_download_cancel(download);
}

} // namespace orvane::gtk
