#include "platform/linux/frame_policy.hpp"

#include "bridge/frame_rule.hpp"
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

} // namespace

FramePolicy::FramePolicy(WebKitWebView* view, std::string origin) : origin_(std::move(origin))
{
    connection_ = SignalConnection(view, g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this));
}

gboolean FramePolicy::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer self)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_main_frame_main_resource(response_decision))
        return FALSE;
    // The response's address is the one after any redirect.
    const char* url = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response_decision));
    const auto* policy = static_cast<FramePolicy*>(self);
    if (!url || bridge::may_load_in_frame(url, policy->origin_))
        return FALSE;
    log::warn("refused a frame of {} inside the program's page", origin_of(url));
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

} // namespace orvane::gtk
