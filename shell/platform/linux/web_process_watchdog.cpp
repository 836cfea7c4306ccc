#include "platform/linux/web_process_watchdog.hpp"

#include <chrono>
#include <string>
#include <utility>

#include "core/external_address.hpp"
#include "core/log.hpp"

namespace orvane::gtk {

namespace {

const char* reason_name(WebKitWebProcessTerminationReason reason)
{
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        return "ended by the program";
    }
    return "unknown reason";
}

std::string current_uri(WebKitWebView* view)
{
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

} // namespace

// Whether a web process is meant to be running: no ping goes out while it is not, since a
// ping would start a new one.
enum class Phase { watching, restart_pending, given_up };

// The timers live no longer than the view: a window that is destroyed takes its view, and a
// tick or a restart due after that finds neither. Both belong to this state and use it as their
// data, so neither outlives it.
struct WebProcessWatchdog::State : std::enable_shared_from_this<WebProcessWatchdog::State> {
    State(WebKitWebView* web_view, GaveUp gave_up_handler, Timing ping_timing)
        : gave_up(std::move(gave_up_handler)), timing(ping_timing), deadline(ping_timing.deadline),
          budget(ping_timing.restarts), view(web_view, [this] { stop_timers(); })
    {
    }

    void stop_timers()
    {
        tick.reset();
        restart_timer.reset();
    }

    GaveUp gave_up;
    Timing timing;
    PingDeadline deadline;
    RestartBudget budget;
    Phase phase = Phase::watching;
    gint64 ping_sent_at = 0; // monotonic µs; 0 while no ping is outstanding
    guint64 ping_generation = 0;
    std::string reload_uri; // set while the watchdog replaces a hung web process
    std::string restart_uri; // the address to load again once the web process has failed
    AttachedSource tick;
    AttachedSource restart_timer;
    // Last: it stops the timers when the view goes, and is itself gone before them.
    WeakObject<WebKitWebView> view;

    void forget_ping()
    {
        ping_sent_at = 0;
        ++ping_generation; // a late answer of the old process is ignored
    }
};

struct WebProcessWatchdog::Ping {
    std::weak_ptr<State> state;
    guint64 generation;
};

WebProcessWatchdog::WebProcessWatchdog(WebKitWebView* view, GaveUp gave_up, Timing timing)
    : state_(std::make_shared<State>(view, std::move(gave_up), timing))
{
    state_->tick = attach_source(g_timeout_source_new(timing.interval_ms), &WebProcessWatchdog::on_tick, state_.get());
    terminated_connection_ = SignalConnection(
        view, g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), state_.get()));
}

WebProcessWatchdog::~WebProcessWatchdog() = default;

void WebProcessWatchdog::retry()
{
    auto& state = *state_;
    state.restart_timer.reset();
    WebKitWebView* view = state.view.get();
    if (!view)
        return;
    state.budget.reset();
    state.phase = Phase::watching;
    state.forget_ping();
    std::string uri = state.restart_uri.empty() ? current_uri(view) : state.restart_uri;
    log::info("trying the page again at the user's request: loading {}", loggable_address(uri));
    if (!uri.empty())
        webkit_web_view_load_uri(view, uri.c_str());
}

gboolean WebProcessWatchdog::on_tick(gpointer data)
{
    auto* state = static_cast<State*>(data);
    WebKitWebView* view = state->view.get();
    if (!view)
        return G_SOURCE_REMOVE;
    if (state->phase != Phase::watching || !webkit_web_view_get_uri(view))
        return G_SOURCE_CONTINUE; // no web process meant to run, or nothing loaded yet
    gint64 now = g_get_monotonic_time();
    if (state->ping_sent_at != 0) {
        auto waited = std::chrono::microseconds(now - state->ping_sent_at);
        if (waited < state->deadline.current())
            return G_SOURCE_CONTINUE;
        state->reload_uri = current_uri(view);
        log::warn("the page has not answered for {} ms; restarting its web process and loading {} again",
                  state->deadline.current().count(), loggable_address(state->reload_uri));
        state->deadline.missed();
        state->forget_ping();
        webkit_web_view_terminate_web_process(view);
        return G_SOURCE_CONTINUE;
    }
    state->ping_sent_at = now;
    // The answer comes back with the generation it was sent in; the state may be gone by then.
    auto* generation = new Ping{state->weak_from_this(), state->ping_generation};
    webkit_web_view_evaluate_javascript(view, "0", -1, nullptr, nullptr, nullptr, &on_answer, generation);
    return G_SOURCE_CONTINUE;
}

void WebProcessWatchdog::on_answer(GObject* view, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Ping> sent(static_cast<Ping*>(data));
    // The value itself is of no interest, only that an answer came.
    adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
    // An error (no document yet, page navigating) is still an answer: the process is alive.
    auto state = sent->state.lock();
    if (state && sent->generation == state->ping_generation) {
        auto round_trip = std::chrono::microseconds(g_get_monotonic_time() - state->ping_sent_at);
        state->deadline.answered(std::chrono::duration_cast<PingDeadline::Duration>(round_trip));
        state->ping_sent_at = 0;
    }
}

gboolean WebProcessWatchdog::on_restart_due(gpointer data)
{
    auto* state = static_cast<State*>(data);
    state->restart_timer.reset(); // removed as it returns; its callback runs to the end
    state->phase = Phase::watching;
    if (WebKitWebView* view = state->view.get())
        webkit_web_view_load_uri(view, state->restart_uri.c_str());
    return G_SOURCE_REMOVE;
}

void WebProcessWatchdog::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data)
{
    auto* state = static_cast<State*>(data);
    state->forget_ping();
    if (!state->reload_uri.empty()) {
        // The watchdog ended a hung page itself; the deadline has grown already.
        std::string uri = std::exchange(state->reload_uri, {});
        webkit_web_view_load_uri(view, uri.c_str());
        return;
    }
    if (state->phase != Phase::watching)
        return; // a restart is already on its way, or the user has been asked
    std::string uri = current_uri(view);
    if (uri.empty())
        return; // nothing was shown; the next load starts a new process anyway

    auto decision = state->budget.ended(std::chrono::steady_clock::now());
    state->restart_uri = uri;
    if (decision.give_up) {
        state->phase = Phase::given_up;
        log::error("the web process ended unexpectedly again ({}) after {} restart(s) within a minute; "
                   "not restarting it until the user asks",
                   reason_name(reason), decision.restarts);
        if (state->gave_up)
            state->gave_up(reason, decision.restarts);
        return;
    }
    log::warn("the web process ended unexpectedly ({}); loading {} again in {} ms (restart {} of {} within a minute)",
              reason_name(reason), loggable_address(uri), decision.delay.count(), decision.restarts,
              state->timing.restarts.restarts_per_window);
    state->phase = Phase::restart_pending;
    state->restart_timer =
        attach_source(g_timeout_source_new(static_cast<guint>(decision.delay.count())), &on_restart_due, state);
}

} // namespace orvane::gtk
