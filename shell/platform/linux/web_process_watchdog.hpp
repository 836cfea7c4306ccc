#pragma once

#include <memory>

#include <webkit/webkit.h>

#include "core/ping_deadline.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace orvane::gtk {

// Notices a page that stops answering and brings it back. An interrupted load (every
// deep link reloads the document) can leave WebKit's web process spinning forever while
// it still reports itself responsive; the watchdog pings the page and, when the answer is
// later than the deadline (PingDeadline: it grows with every restart, so that a page that
// is merely slow on a busy machine is not restarted over and over), ends the web process
// and loads the same address again. A web process that crashes is recovered the same way.
// Main loop only.
struct WatchdogTiming {
    unsigned interval_ms = 1000;
    PingDeadline::Limits deadline;
};

class WebProcessWatchdog {
public:
    using Timing = WatchdogTiming;

    explicit WebProcessWatchdog(WebKitWebView* view, Timing timing = Timing());
    WebProcessWatchdog(const WebProcessWatchdog&) = delete;
    WebProcessWatchdog& operator=(const WebProcessWatchdog&) = delete;
    ~WebProcessWatchdog();

private:
    struct State;
    struct Ping;

    static gboolean on_tick(gpointer state);
    static void on_answer(GObject* view, GAsyncResult* result, gpointer weak_state);
    static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer state);

    std::shared_ptr<State> state_;
    guint timer_ = 0;
    SignalConnection terminated_connection_;
};

} // namespace orvane::gtk
