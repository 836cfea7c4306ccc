/*
 * Tests the path of a page's call through the bridge, together with the event bus, the reading of
 * ids and the table of handles. The fixture registers three small operations under real names, and
 * its call helper posts a command and runs the main loop until the answer is there. An operation
 * runs on the main loop or on a worker, as chosen when it is added. Some tests add the event and
 * resource operations to the same bridge to see refusals and side effects together.
 */
#include <gtest/gtest.h>

#include <optional>

#include "bridge/arguments.hpp"
#include "bridge/bridge.hpp"
#include "builtin/events_service.hpp"
#include "builtin/resources_service.hpp"
#include "bridge/event_bus.hpp"
#include "support/fakes.hpp"

namespace orvane::bridge {
namespace {

using testing::FakePage;
using testing::TaskQueue;

class BridgeTest : public ::testing::Test {
protected:
    // The permissions are the program's own set, so adding an operation here does not by itself
    // allow the page to call it.
    BridgeTest() : bridge(PermissionSet::program(), main_loop, workers)
    {
        // Gives the arguments back as the answer, so that a test can see they arrived unchanged.
        bridge.add("store:get", RunOn::main_loop, [](const CallContext& call) { return answer(call.args); });
        bridge.add("http:send", RunOn::workers, [this](const CallContext&) {
            // Written on the worker and read by the test only after the answer has come back.
            worker_thread = std::this_thread::get_id();
            return answer("sent");
        });
        bridge.add("window:close", RunOn::main_loop, [](const CallContext&) { return answer(); });
    }

    // The default address is a page of the program itself, so a test that passes only a command
    // depends on the permissions alone. The result is empty if no answer came.
    std::optional<Answer> call(std::string command, std::string url = "tarnwell://localhost/12/alarm",
                               Json args = Json::object())
    {
        std::optional<Answer> result;
        bridge.call(Call{std::move(command), std::move(args), std::move(url)}, page,
                    [&](Answer answer) { result = std::move(answer); });
        // At most 200 rounds with 5 milliseconds of sleep, so a missing answer is given up after
        // about a second.
        for (int i = 0; i < 200 && !result; ++i) {
            main_loop.run_all();
            if (!result)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return result;
    }

    // The bridge is built from the main loop and the workers, so both must be declared before it.
    // They are then also destroyed after it.
    TaskQueue main_loop;
    WorkerPool workers{2};
    Bridge bridge;
    std::shared_ptr<FakePage> page = std::make_shared<FakePage>();
    std::thread::id worker_thread;
};

TEST_F(BridgeTest, AnswersAllowedCallsAndRunsInputOutputOnAWorker)
{
    auto got = call("store:get", "tarnwell://localhost/", Json{{"key", "baseURL"}});
    // The first test is for an answer at all, the second for success. The double star below goes
    // through the optional and the result to the answer's value, which is a variant holding Json.
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(std::get<Json>(**got), (Json{{"key", "baseURL"}}));

    auto sent = call("http:send");
    ASSERT_TRUE(sent && *sent);
    EXPECT_EQ(std::get<Json>(**sent), "sent");
    EXPECT_NE(worker_thread, std::this_thread::get_id());
}

TEST_F(BridgeTest, RefusesWhatTheSetDoesNotGrantAndNamesTheOperation)
{
    // Registered but not granted: closing the window is never allowed to the page.
    for (std::string command : {"window:close", "process:exit", "os:hostname", "nonsense"}) {
        auto got = call(command);
        ASSERT_TRUE(got) << command;
        ASSERT_FALSE(*got) << command;
        EXPECT_EQ(got->error().message, command + " not allowed on window main");
    }
    // This one is granted but no operation was added under its name, so it gets a different text
    // from a call that is not allowed.
    auto missing = call("path:join");
    ASSERT_TRUE(missing && !*missing);
    EXPECT_EQ(missing->error().message, "path:join is not available in this program");
}

TEST_F(BridgeTest, RefusesEveryCallFromADocumentThatIsNotTheShells)
{
    // The second address begins with the same characters as the program's own, so comparing the
    // start without the slash after the host would let it through. The last one lacks that slash
    // and is refused as well.
    for (std::string url : {"https://evil.example/", "tarnwell://localhost.evil.example/", "about:blank", "",
                            "http://localhost/", "tarnwell://localhost"}) {
        auto got = call("store:get", url);
        ASSERT_TRUE(got) << url;
        EXPECT_FALSE(*got) << url;
    }
}

TEST_F(BridgeTest, AnotherWindowGetsNothingFromMainsGrants)
{
    // The call helper sends whatever page the fixture holds, so replacing it makes the same
    // command come from a window named settings.
    page = std::make_shared<FakePage>("settings");
    auto got = call("store:get");
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
}

TEST(EventBus, ValidatesNames)
{
    for (std::string_view name : {"deep-link://new-url", "window:focus", "a_b/C-9"})
        EXPECT_TRUE(EventBus::valid_name(name)) << name;
    // Dots, spaces, question marks, quotes and letters outside ASCII are refused, and so is the
    // empty name.
    for (std::string_view name : {"", "a b", "a.b", "a?b", "ü", "a\"b"})
        EXPECT_FALSE(EventBus::valid_name(name)) << name;
}

TEST(EventBus, DeliversThroughTheMainLoopInOrderToMatchingTargets)
{
    TaskQueue main_loop;
    EventBus bus(main_loop);
    auto page = std::make_shared<FakePage>();
    // The last argument is the callback id under which the page receives the message, so 7, 8 and
    // 9 tell the three listeners apart below. The first listener names no target.
    auto any = bus.listen("deep-link://new-url", std::nullopt, page, 7);
    auto main_only = bus.listen("deep-link://new-url", "main", page, 8);
    auto other_window = bus.listen("deep-link://new-url", "other", page, 9);
    ASSERT_TRUE(any && main_only && other_window);

    ASSERT_TRUE(bus.emit("deep-link://new-url", Json::array({"first"})));
    ASSERT_TRUE(bus.emit("deep-link://new-url", Json::array({"second"}), "main"));
    // Emitting only queues the delivery, so nothing may reach the page before the main loop runs.
    EXPECT_TRUE(page->messages().empty()) << "delivery must wait for the main loop";
    main_loop.run_all();

    std::vector<std::pair<CallbackId, std::string>> got;
    for (auto& [callback, message] : page->messages()) {
        const auto& json = std::get<Json>(message);
        EXPECT_EQ(json["event"], "deep-link://new-url");
        got.emplace_back(callback, json["payload"][0].get<std::string>());
    }
    // Untargeted reaches every listener; targeted reaches "main" and the untargeted listener.
    const std::vector<std::pair<CallbackId, std::string>> expected{
        {7, "first"}, {8, "first"}, {9, "first"}, {7, "second"}, {8, "second"}};
    EXPECT_EQ(got, expected);

    EXPECT_FALSE(bus.emit("bad name", nullptr));
    // Removes the listener with callback 7 by its id, then the other two through their page. The
    // next emit still succeeds but finds no listener, so the count stays at five.
    EXPECT_TRUE(bus.unlisten("deep-link://new-url", *any));
    bus.forget(*page);
    ASSERT_TRUE(bus.emit("deep-link://new-url", nullptr));
    main_loop.run_all();
    EXPECT_EQ(page->messages().size(), expected.size());
}

TEST(Arguments, ReadsIdsAsWholeNumbersOfThirtyTwoBitsOnly)
{
    struct Case {
        Json args;
        std::optional<std::uint32_t> expected;
    };
    // The largest id is 4294967295, which is 2^32 - 1, and the next number is refused. 3.0 is
    // refused although its value is whole, because it is stored as a floating-point number. An
    // array has no named members, so it gives nothing too.
    for (const auto& [args, expected] : {
             Case{{{"rid", 7}}, 7u},
             Case{{{"rid", 4294967295u}}, 4294967295u},
             Case{{{"rid", 4294967296u}}, std::nullopt},
             Case{{{"rid", -1}}, std::nullopt},
             // Fractions out of range have no integer value at all: converting them is undefined.
             Case{{{"rid", 1e300}}, std::nullopt},
             Case{{{"rid", -1e300}}, std::nullopt},
             Case{{{"rid", 3.0}}, std::nullopt},
             Case{{{"rid", "7"}}, std::nullopt},
             Case{{{"other", 7}}, std::nullopt},
             Case{Json::array({7}), std::nullopt},
         }) {
        EXPECT_EQ(id_member(args, "rid"), expected) << args;
    }
}

TEST_F(BridgeTest, IdsOutOfRangeNameNoHandleAndNoSubscription)
{
    EventBus events(main_loop);
    add_event_operations(bridge, events);
    add_resource_operations(bridge);
    // A live handle that the bad ids below must leave open. Without it, a refusal that still
    // closed something would go unnoticed.
    auto kept = page->handles().add(std::make_shared<int>(1));

    for (Json rid : {Json(-1e300), Json(1e300), Json(-1), Json("1")}) {
        auto closed = call("resources:close", "tarnwell://localhost/", Json{{"rid", rid}});
        ASSERT_TRUE(closed && !*closed) << rid;
        // The refusal quotes the value as JSON, so a string keeps its quotes while a number has
        // none.
        EXPECT_EQ(closed->error().message, "invalid arguments for resources:close: rid must be a whole number from 0 to "
                                   "4294967295, not " + rid.dump());
    }
    EXPECT_TRUE(page->handles().contains(kept));
    auto closed = call("resources:close", "tarnwell://localhost/", Json{{"rid", kept}});
    ASSERT_TRUE(closed && *closed);
    EXPECT_FALSE(page->handles().contains(kept));

    auto listened = call("event:listen", "tarnwell://localhost/", Json{{"event", "focus"}, {"handler", 4}});
    ASSERT_TRUE(listened && *listened);
    // The last id is the real one plus 2^32. Cut to 32 bits it would be the real id again and end
    // the subscription: with id 1, 4294967297 would become 1.
    for (Json id : {Json(1e300), Json(-1e300), Json(4294967296u + std::get<Json>(**listened).get<std::uint64_t>())}) {
        auto unlistened = call("event:unlisten", "tarnwell://localhost/", Json{{"event", "focus"}, {"eventId", id}});
        // Unlike closing a handle, ending a subscription with an id that matches nothing counts as
        // success, so only the emit that follows can show whether the listener survived.
        ASSERT_TRUE(unlistened && *unlistened) << id;
    }
    ASSERT_TRUE(events.emit("focus", nullptr));
    main_loop.run_all();
    EXPECT_EQ(page->messages().size(), 1u) << "the subscription is still there";
    // A handler must be a proper id, since messages are sent to it, so here the same value is
    // refused.
    auto handler = call("event:listen", "tarnwell://localhost/", Json{{"event", "focus"}, {"handler", 1e300}});
    ASSERT_TRUE(handler && !*handler);
    EXPECT_EQ(handler->error().message, "invalid arguments for event:listen: handler must be a whole number from 0 to "
                                "4294967295, not " + Json(1e300).dump());
}

TEST_F(BridgeTest, ArgumentsThatDoNotDecodeAreRefusedWithOneTextNamingTheCall)
{
    EventBus events(main_loop);
    add_event_operations(bridge, events);
    add_resource_operations(bridge);
    struct Case {
        std::string command;
        Json args;
        std::string refusal;
    };
    for (const auto& [command, args, refusal] : {
             Case{"resources:close", Json::object(), "rid is missing"},
             Case{"resources:close", {{"rid", "7"}}, "rid must be a whole number from 0 to 4294967295, not \"7\""},
             Case{"event:listen", {{"event", 5}, {"handler", 1}}, "event cannot be number"},
             Case{"event:emit", {{"event", Json::array()}}, "event cannot be array"},
         }) {
        // The arguments go through the complete call, so the text checked is the one the page
        // receives, with the command's name in front of the reason.
        auto answered = call(command, "tarnwell://localhost/", args);
        ASSERT_TRUE(answered && !*answered) << command << " " << args;
        EXPECT_EQ(answered->error().message, "invalid arguments for " + command + ": " + refusal);
    }
    EXPECT_EQ(page->messages().size(), 0u) << "nothing ran";
}

TEST(HandleTable, TakesOnceAndChecksTheType)
{
    HandleTable table;
    auto first = table.add(std::make_shared<int>(5));
    auto second = table.add(std::make_shared<std::string>("x"));
    EXPECT_NE(first, second);
    // Asking for the wrong type gives null and leaves the entry in place, as the next line shows
    // by finding it under its right type.
    EXPECT_EQ(table.get<std::string>(first), nullptr);
    ASSERT_NE(table.get<int>(first), nullptr);
    // Taking hands the object over and removes its entry, so a second take of the same id finds
    // nothing.
    EXPECT_EQ(*table.take<int>(first), 5);
    EXPECT_EQ(table.take<int>(first), nullptr);
    // Closing needs no type. It reports whether there was an entry to remove, hence true once and
    // then false.
    EXPECT_TRUE(table.close(second));
    EXPECT_FALSE(table.close(second));
}

} // namespace
} // namespace orvane::bridge
