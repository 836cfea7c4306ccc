// The program's timers and its ties of main-loop sources to objects, on a real GLib main
// context: no display needed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/linux/gobject_ptr.hpp"
#include "platform/linux/main_loop_timers.hpp"

namespace orvane::gtk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the default main context until `done` or `timeout`; whether `done` came true.
template <typename Done>
bool iterate_until(Done done, Clock::duration timeout)
{
    // `done` is tested before the deadline, so a condition that already holds succeeds whatever
    // the timeout.
    for (auto deadline = Clock::now() + timeout; !done();) {
        if (Clock::now() >= deadline)
            return false;
        // FALSE keeps the call from blocking when no source is ready; a blocking call could
        // outlast the deadline. The short sleep then keeps the loop from using a whole processor
        // core.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Runs the default main context for a while, for what must not happen.
void iterate_for(Clock::duration span)
{
    iterate_until([] { return false; }, span);
}

TEST(MainLoopTimers, ATimerRunsItsTaskOnTheMainLoopAfterItsDelay)
{
    MainLoopTimers timers;
    bool ran = false;
    // Taken before the timer starts, so the measured span covers the full delay. Taken afterwards,
    // a punctual timer could seem to fire too early.
    auto started = Clock::now();
    Timer timer = timers.start(30ms, [&] { ran = true; });
    ASSERT_TRUE(iterate_until([&] { return ran; }, 5s));
    EXPECT_GE(Clock::now() - started, 30ms);
}

TEST(MainLoopTimers, ACancelledOrDroppedTimerNeverRunsItsTask)
{
    MainLoopTimers timers;
    int ran = 0;
    struct Case {
        const char* what;
        void (*end)(Timer&);
    };
    const Case cases[] = {
        {"cancelled", [](Timer& timer) { timer.cancel(); }},
        {"dropped", [](Timer& timer) { timer = Timer(); }},
        {"cancelled from another thread", [](Timer& timer) { std::jthread([&timer] { timer.cancel(); }).join(); }},
    };
    // The main context does not run inside this loop, so no task can fire before `end` has acted,
    // even on a slow machine. `ran` is shared by the cases and checked once, after the control
    // timer.
    for (const auto& [what, end] : cases) {
        SCOPED_TRACE(what);
        Timer timer = timers.start(10ms, [&] { ++ran; });
        end(timer);
        EXPECT_FALSE(timer);
    }
    // The control timer starts last and waits 40 ms against 10 ms, so once it has run, a timer
    // that survived its ending would have been due as well.
    bool control = false;
    Timer later = timers.start(40ms, [&] { control = true; });
    ASSERT_TRUE(iterate_until([&] { return control; }, 5s));
    EXPECT_EQ(ran, 0);
}

TEST(MainLoopTimers, ATimerStartedOnAnotherThreadRunsOnTheMainLoop)
{
    MainLoopTimers timers;
    Timer timer;
    std::thread::id ran_on;
    // Joining at once means `timer` is assigned before this thread goes on and runs the main
    // context. A default thread id stands for "not run yet".
    std::jthread([&] { timer = timers.start(5ms, [&] { ran_on = std::this_thread::get_id(); }); }).join();
    ASSERT_TRUE(iterate_until([&] { return ran_on != std::thread::id(); }, 5s));
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

// What the web-process watchdog relies on: a tick that uses an object ends with the object.
TEST(WeakObject, ASourceTiedToAnObjectStopsWhenTheObjectGoes)
{
    // Members are destroyed in reverse order, so `object` goes before `tick` and its callback
    // cannot reach a destroyed source. Both the callback and the source hold the address of this
    // Watch, so it must stay where it is.
    struct Watch {
        AttachedSource tick;
        int ticks = 0;
        int after_the_object = 0;
        WeakObject<GObject> object;
        explicit Watch(GObject* watched) : object(watched, [this] { tick.reset(); }) {}
    };
    auto* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    Watch watch(object);
    watch.tick = attach_source(
        g_timeout_source_new(1),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Watch*>(data);
            ++self->ticks;
            // Counts ticks that find the object already gone, which would mean that the source
            // outlived it.
            if (!self->object.get())
                ++self->after_the_object;
            return G_SOURCE_CONTINUE;
        },
        &watch);
    // Two ticks prove that the source repeats, so silence later on means that it was stopped and
    // not that it had simply run once.
    ASSERT_TRUE(iterate_until([&] { return watch.ticks >= 2; }, 5s));
    EXPECT_EQ(watch.object.get(), object);

    // This drops the only reference, so the object is disposed of during the call. The next two
    // checks run without a main-loop iteration between them, so the source must be gone by the
    // time the call returns.
    g_object_unref(object);
    EXPECT_EQ(watch.object.get(), nullptr);
    EXPECT_FALSE(watch.tick);
    const int ticks = watch.ticks;
    // At one tick per millisecond, a source still attached would almost surely raise the count in
    // this time.
    iterate_for(30ms);
    EXPECT_EQ(watch.ticks, ticks) << "no tick after the object went";
    EXPECT_EQ(watch.after_the_object, 0);
}

TEST(WeakObject, AWatchThatGoesFirstLeavesTheObjectAlone)
{
    auto* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    bool told = false;
    {
        WeakObject<GObject> watch(object, [&] { told = true; });
    }
    // The watch has left its scope, so a callback still registered with the object would run now
    // and set `told`.
    g_object_unref(object);
    EXPECT_FALSE(told);
}

} // namespace
} // namespace orvane::gtk
