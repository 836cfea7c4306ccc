#include "platform/linux/web_process_watchdog.hpp"

#include <chrono>
#include <string>

#include "core/log.hpp"

namespace orvane::gtk {

struct WebProcessWatchdog::State : std::enable_shared_from_this<WebProcessWatchdog::State> {
    State(WebKitWebView* web_view, Timing ping_timing)
        : view(web_view), timing(ping_timing), deadline(ping_timing.deadline)
    {
    }

    WebKitWebView* view;
    Timing timing;
    PingDeadline deadline;
    gint64 ping_sent_at = 0; // monotonic µs; 0 while no ping is outstanding
    guint64 ping_generation = 0;
    std::string reload_uri; // set while a terminated process is to be replaced
};

struct WebProcessWatchdog::Ping {
    std::weak_ptr<State> state;
    guint64 generation;
};

WebProcessWatchdog::WebProcessWatchdog(WebKitWebView* view, Timing timing)
    : state_(std::make_shared<State>(view, timing))
{
    timer_ = g_timeout_add(timing.interval_ms, &WebProcessWatchdog::on_tick, state_.get());
    terminated_connection_ = SignalConnection(
        view, g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), state_.get()));
}

WebProcessWatchdog::~WebProcessWatchdog()
{
    if (timer_)
        g_source_remove(timer_);
}

gboolean WebProcessWatchdog::on_tick(gpointer data)
{
    auto* state = static_cast<State*>(data);
    if (!webkit_web_view_get_uri(state->view))
        return G_SOURCE_CONTINUE; // nothing loaded yet
    gint64 now = g_get_monotonic_time();
    if (state->ping_sent_at != 0) {
        auto waited = std::chrono::microseconds(now - state->ping_sent_at);
        if (waited < state->deadline.current())
            return G_SOURCE_CONTINUE;
        const char* uri = webkit_web_view_get_uri(state->view);
        state->reload_uri = uri ? uri : "";
        log::warn("the page has not answered for {} ms; restarting its web process and loading {} again",
                  state->deadline.current().count(), state->reload_uri);
        state->deadline.missed();
        state->ping_sent_at = 0;
        ++state->ping_generation; // a late answer of the old process is ignored
        webkit_web_view_terminate_web_process(state->view);
        return G_SOURCE_CONTINUE;
    }
    state->ping_sent_at = now;
    // The answer comes back with the generation it was sent in; the state may be gone by then.
    auto* generation = new Ping{state->weak_from_this(), state->ping_generation};
    webkit_web_view_evaluate_javascript(state->view, "0", -1, nullptr, nullptr, nullptr, &on_answer, generation);
    return G_SOURCE_CONTINUE;
}

void WebProcessWatchdog::on_answer(GObject* view, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Ping> sent(static_cast<Ping*>(data));
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (value)
        g_object_unref(value);
    // An error (no document yet, page navigating) is still an answer: the process is alive.
    auto state = sent->state.lock();
    if (state && sent->generation == state->ping_generation) {
        auto round_trip = std::chrono::microseconds(g_get_monotonic_time() - state->ping_sent_at);
        state->deadline.answered(std::chrono::duration_cast<PingDeadline::Duration>(round_trip));
        state->ping_sent_at = 0;
    }
}

void WebProcessWatchdog::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data)
{
    auto* state = static_cast<State*>(data);
    std::string uri = state->reload_uri;
    if (uri.empty()) {
        const char* current = webkit_web_view_get_uri(view);
        uri = current ? current : "";
        log::error("the web process ended unexpectedly (reason {}); loading {} again", static_cast<int>(reason), uri);
    }
    state->reload_uri.clear();
    state->ping_sent_at = 0;
    ++state->ping_generation;
    if (!uri.empty())
        webkit_web_view_load_uri(view, uri.c_str());
}

} // namespace orvane::gtk
