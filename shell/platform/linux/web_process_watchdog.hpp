#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <webkit/webkit.h>

#include "core/ping_deadline.hpp"
#include "core/restart_budget.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace orvane::gtk {

// Keeps the page's web process alive and knows when to stop trying.
//
// A page that stops answering: an interrupted load (every deep link reloads the document) can
// leave WebKit's web process spinning forever while it still reports itself responsive; the
// watchdog pings the page and, when the answer is later than the deadline (PingDeadline: it
// grows with every restart, so that a page that is merely slow on a busy machine is not
// restarted over and over), ends the web process and loads the same address again at once.
//
// A web process that ends by itself (crashed, out of memory) is started again after a pause
// that grows with each restart (RestartBudget). One that cannot start at all ends again at
// once: past a few restarts within a minute the watchdog gives up, tells its owner, and waits
// until the user asks to try again (retry()).
//
// Its own restarts of a hung page do not count against that budget: their deadline is already
// their back-off, and the hang is a known fault of WebKit after an interrupted load that the
// reload cures; counting them would turn a user's quick deep links into an error page.
// Main loop only.
struct WatchdogTiming {
    unsigned interval_ms = 1000;
    PingDeadline::Limits deadline;
    RestartBudget::Limits restarts;
};

class WebProcessWatchdog {
public:
    using Timing = WatchdogTiming;
    // Called once when the watchdog gives up: the reason of the last end and the restarts
    // it made within the minute before.
    using GaveUp = std::function<void(WebKitWebProcessTerminationReason reason, std::size_t restarts)>;

    WebProcessWatchdog(WebKitWebView* view, GaveUp gave_up, Timing timing = Timing());
    WebProcessWatchdog(const WebProcessWatchdog&) = delete;
    WebProcessWatchdog& operator=(const WebProcessWatchdog&) = delete;
    ~WebProcessWatchdog();

    // The user asked to try again after the watchdog gave up: forget the earlier restarts and
    // load the page's address again.
    void retry();

private:
    struct State;
    struct Ping;

    static gboolean on_tick(gpointer state);
    static gboolean on_restart_due(gpointer state);
    static void on_answer(GObject* view, GAsyncResult* result, gpointer weak_state);
    static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer state);

    std::shared_ptr<State> state_;
    SignalConnection terminated_connection_;
};

} // namespace orvane::gtk
