#pragma once

#include <string>

#include <webkit/webkit.h>

#include "platform/linux/gobject_ptr.hpp"

namespace orvane::gtk {

// Keeps foreign sites out of the frames of the program's page. WebKit's policy decisions
// do not say which frame a navigation targets, but the decision on a frame's response does
// say whether it is the top-level document's: a frame's document of another origin is
// refused there, before it is shown or runs a script. Top-level loads are left alone
// (a foreign top-level document gets no bridge anyway). Main loop only.
class FramePolicy {
public:
    FramePolicy(WebKitWebView* view, std::string origin);
    FramePolicy(const FramePolicy&) = delete;
    FramePolicy& operator=(const FramePolicy&) = delete;

private:
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);

    std::string origin_;
    SignalConnection connection_;
};

} // namespace orvane::gtk
