/*
 * The tests follow a deep link from the command line to the page on two routes. On a second start,
 * first_link_argument picks the link out of the arguments, and SingleInstanceService focuses the
 * main window and emits the link as an event to listening pages. On the first start, startup_link
 * applies a stricter rule, and DeepLinkService answers a page that asks for the link. The second
 * start's arguments include the program path, while startup_link gets only what follows it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "instance/deep_link_service.hpp"
#include "instance/deep_links.hpp"
#include "instance/single_instance_service.hpp"
#include "support/fakes.hpp"

namespace orvane {
namespace {

using Args = std::vector<std::string>;
const std::vector<std::string> schemes{"tarnwell-orvane"};

TEST(DeepLinks, SecondStartPassesTheFirstArgumentWithTheSchemeAsGiven)
{
    struct Case {
        Args arguments;
        std::optional<std::string> link;
    };
    // The match is a plain, case-sensitive prefix of scheme and "://": other letter case, a
    // missing "//" or a leading space all give no link. Of two links the first wins, and unrelated
    // flags before it are skipped.
    const Case cases[] = {
        {{"/usr/bin/tarnwell-orvane", "tarnwell-orvane://callback?code=abc&state=xyz"},
         "tarnwell-orvane://callback?code=abc&state=xyz"},
        {{"/usr/bin/tarnwell-orvane", "--flag", "tarnwell-orvane://12/alarm"}, "tarnwell-orvane://12/alarm"},
        {{"/usr/bin/tarnwell-orvane", "tarnwell-orvane://5/journal", "tarnwell-orvane://7/journal"},
         "tarnwell-orvane://5/journal"},
        {{"/usr/bin/tarnwell-orvane", "TARNWELL-ORVANE://12/alarm"}, std::nullopt},
        {{"/usr/bin/tarnwell-orvane", "tarnwell-orvane:12/alarm"}, std::nullopt},
        {{"/usr/bin/tarnwell-orvane", " tarnwell-orvane://12/alarm"}, std::nullopt},
        {{"/usr/bin/tarnwell-orvane"}, std::nullopt},
        // Not split at "|": the whole argument arrives as it was given.
        {{"/usr/bin/tarnwell-orvane", "tarnwell-orvane://a|b"}, "tarnwell-orvane://a|b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_link_argument(c.arguments, "tarnwell-orvane"), c.link) << c.arguments.back();
}

TEST(DeepLinks, FirstStartKeepsOnlyASingleUrlOfTheScheme)
{
    struct Case {
        Args arguments_after_program;
        std::optional<std::string> link;
    };
    // Here the link has to be the sole argument, and it comes back in parsed form: scheme and host
    // turn to lower case and "/a/../b" shrinks to "/b".
    const Case cases[] = {
        {{"tarnwell-orvane://callback?code=abc&state=xyz"}, "tarnwell-orvane://callback?code=abc&state=xyz"},
        {{"TARNWELL-ORVANE://Callback/a/../b"}, "tarnwell-orvane://callback/b"}, // normalized
        {{"tarnwell-orvane://12/alarm", "tarnwell-orvane://13/alarm"}, std::nullopt},
        {{"--flag", "tarnwell-orvane://12/alarm"}, std::nullopt},
        {{"https://example.org/"}, std::nullopt},
        {{"not a url"}, std::nullopt},
        {{""}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startup_link(c.arguments_after_program, schemes), c.link)
            << (c.arguments_after_program.empty() ? "(none)" : c.arguments_after_program.front());
}

class FakeApp final : public AppHandle {
public:
    explicit FakeApp(bool has_main) : has_main_(has_main) { config_.deep_link_schemes = schemes; }
    const ShellConfig& config() const override { return config_; }
    bool has_window(std::string_view label) const override { return has_main_ && label == "main"; }
    bool focus_window(std::string_view label) override
    {
        // A bool adds 0 or 1, so a request for a window that does not exist leaves the count
        // unchanged.
        focus_requests += has_window(label);
        return has_window(label);
    }
    int focus_requests = 0;

private:
    bool has_main_;
    ShellConfig config_;
};

TEST(SecondStart, FocusesTheWindowAndEmitsTheLinkToEveryListener)
{
    testing::TestHost host;
    SingleInstanceService service;
    ASSERT_TRUE(service.start(host));
    auto page = std::make_shared<testing::FakePage>();
    ASSERT_TRUE(host.events().listen(std::string(deep_link_event), std::nullopt, page, 3));

    for (bool has_main : {true, false}) {
        FakeApp app(has_main);
        service.on_second_start(app, Args{"/usr/bin/tarnwell-orvane", "tarnwell-orvane://logout"}, "/tmp");
        service.on_second_start(app, Args{"/usr/bin/tarnwell-orvane"}, "/tmp");
        EXPECT_EQ(app.focus_requests, has_main ? 2 : 0);
    }
    // The loop runs once for both passes, before the page's messages are read.
    host.main_loop_.run_all();
    auto messages = page->messages();
    ASSERT_EQ(messages.size(), 2U); // one per start that carried a link, with or without a window
    for (const auto& [callback, message] : messages) {
        EXPECT_EQ(callback, 3U);
        EXPECT_EQ(std::get<Json>(message)["payload"], Json::array({"tarnwell-orvane://logout"}));
    }
}

TEST(DeepLinkService, AnswersTheStartupLinkOrNull)
{
    for (bool with_link : {true, false}) {
        testing::TestHost host;
        host.config_.deep_link_schemes = schemes;
        if (with_link)
            host.arguments_.push_back("tarnwell-orvane://12/alarm");
        DeepLinkService service;
        ASSERT_TRUE(service.start(host));
        auto page = std::make_shared<testing::FakePage>();
        std::optional<bridge::Answer> got;
        host.bridge().call({"deep-link:get_current", Json::object(), "tarnwell://localhost/"}, page,
                           [&](bridge::Answer answer) { got = std::move(answer); });
        // The outer optional tells that an answer came, the inner value that it was no refusal. No
        // main loop is run here, so the answer has to arrive during the call itself.
        ASSERT_TRUE(got && *got);
        // Json() is null, so a start without a link is told apart from an empty list.
        EXPECT_EQ(std::get<Json>(**got), with_link ? Json::array({"tarnwell-orvane://12/alarm"}) : Json());
    }
}

} // namespace
} // namespace orvane
