/*
 * Sends malformed arguments to the store, http and opener operations through the test host's
 * bridge and compares each refusal with its exact text. The fixture starts the three services, and
 * its call helper posts one command, then runs the host's main loop until an answer arrives or
 * five seconds pass. The test walks one table of commands, arguments and refusals, and afterwards
 * looks at the store and the host for side effects. A further check of this kind is one more row
 * in that table.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "http/http_client_service.hpp"
#include "store/settings_store_service.hpp"
#include "support/fakes.hpp"
#include "support/temp_folder.hpp"
#include "system/url_opener_service.hpp"

namespace orvane {
namespace {

// Puts the cookie file inside the given folder and leaves the other options at their defaults.
http::HttpClientOptions cookies_in(const std::filesystem::path& folder)
{
    http::HttpClientOptions options;
    options.cookie_file = folder / ".cookies";
    return options;
}

// The services' operations behind the program's bridge, with their files in a fresh folder.
class ArgumentRefusals : public ::testing::Test {
protected:
    // The members are already built when this body runs, so it only has to start the services. A
    // constructor cannot use the ASSERT macros, which return from the function, so a failed start
    // is recorded with the service's name and the test body still runs.
    ArgumentRefusals()
    {
        for (Service* service : std::initializer_list<Service*>{&store, &http, &opener})
            EXPECT_TRUE(service->start(host)) << service->name();
    }

    // Returns the bridge's answer, or nothing if none came in time. The two failures stay apart:
    // an empty optional means silence, while a refusal is an answer that holds an error.
    std::optional<bridge::Answer> call(const std::string& command, Json args)
    {
        std::optional<bridge::Answer> result;
        host.bridge().call(bridge::Call{command, std::move(args), "tarnwell://localhost/12/alarm"}, page,
                           [&](bridge::Answer answer) { result = std::move(answer); });
        // An answer may need work on the main loop, which nothing else runs here, so each round
        // runs what is queued. The steady clock keeps the limit at five seconds even if the system
        // time is changed.
        for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             !result && std::chrono::steady_clock::now() < give_up;) {
            host.main_loop_.run_all();
            // Sleeps only while still waiting, so a call answered in the first round costs no
            // delay.
            if (!result)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return result;
    }

    // The order of these members matters. The services' initialisers use the folder's path, so the
    // folder comes first, and destruction in reverse order ends the services before the host they
    // were started on and before the folder.
    testing::TempFolder folder;
    testing::TestHost host;
    store::SettingsStoreService store{[this] { return Result<std::filesystem::path>(folder.path()); }};
    http::HttpClientService http{cookies_in(folder.path())};
    UrlOpenerService opener;
    std::shared_ptr<testing::FakePage> page = std::make_shared<testing::FakePage>();
};

TEST_F(ArgumentRefusals, ArgumentsOfAnotherShapeGetTheBridgesRefusalNamingTheMember)
{
    const Json get = {{"method", "GET"}, {"url", "https://localhost:8443/api/v1/user"}};
    // Changes one member in a copy of a well-formed request, so that only this member can be the
    // cause of the refusal. For example, request_with("url", 443) gives a clientConfig with method
    // GET and url 443.
    auto request_with = [&get](const char* name, Json value) {
        Json config = get;
        config[name] = std::move(value);
        return Json{{"clientConfig", config}};
    };
    struct Case {
        std::string command;
        Json args;
        std::string refusal;
    };
    // Several values sit just past a limit: 60001 for 60000 milliseconds, 256 for a byte, and
    // 4294967296 for the largest 32-bit number. Lists are written with Json::array because bare
    // braces around pairs that start with a string make an object. No store is open, so the rows
    // with rid 1 also show that the arguments are refused before the rid is looked up.
    const Case cases[] = {
        {"store:open", Json::object(), "path is missing"},
        {"store:open", {{"path", 5}}, "path cannot be number"},
        {"store:open", {{"path", "a.json"}, {"options", "fast"}}, "options must be an object, not string"},
        {"store:open", {{"path", "a.json"}, {"options", {{"autoSave", -5}}}},
         "options.autoSave must be true, false or a number of milliseconds"},
        {"store:open", {{"path", "a.json"}, {"options", {{"autoSave", 1.5}}}},
         "options.autoSave must be true, false or a number of milliseconds"},
        {"store:open", {{"path", "a.json"}, {"options", {{"autoSave", 60001}}}},
         "options.autoSave must be at most 60000 milliseconds, not 60001"},
        {"store:open", {{"path", "a.json"}, {"options", {{"autoSave", 1209600000}}}},
         "options.autoSave must be at most 60000 milliseconds, not 1209600000"},
        {"store:open", {{"path", "a.json"}, {"options", {{"createNew", "yes"}}}}, "options.createNew cannot be string"},
        {"store:find", {{"path", nullptr}}, "path cannot be null"},
        {"store:set", {{"rid", 1}, {"value", 2}}, "key is missing"},
        {"store:get", {{"rid", "1"}, {"key", "k"}}, "rid must be a whole number from 0 to 4294967295, not \"1\""},
        {"store:has", {{"rid", 1}, {"key", Json::array({"k"})}}, "key cannot be array"},
        {"store:delete", {{"rid", -1}, {"key", "k"}}, "rid must be a whole number from 0 to 4294967295, not -1"},
        {"store:clear", Json::object(), "rid is missing"},
        {"store:reset", {{"rid", 1.5}}, "rid must be a whole number from 0 to 4294967295, not 1.5"},
        {"store:keys", {{"rid", nullptr}}, "rid must be a whole number from 0 to 4294967295, not null"},
        {"store:values", {{"key", "k"}}, "rid is missing"},
        {"store:entries", {{"rid", Json::object()}}, "rid must be a whole number from 0 to 4294967295, not {}"},
        {"store:length", {{"rid", 4294967296u}}, "rid must be a whole number from 0 to 4294967295, not 4294967296"},
        {"store:reload", {{"rid", true}}, "rid must be a whole number from 0 to 4294967295, not true"},
        {"store:save", Json::object(), "rid is missing"},
        {"http:prepare", Json::object(), "clientConfig is missing"},
        {"http:prepare", {{"clientConfig", "GET https://localhost/"}}, "clientConfig must be an object, not string"},
        {"http:prepare", {{"clientConfig", {{"url", "https://localhost/"}}}}, "clientConfig.method is missing"},
        {"http:prepare", request_with("url", 443), "clientConfig.url cannot be number"},
        {"http:prepare", request_with("headers", {{"accept", "text/plain"}}), "clientConfig.headers cannot be object"},
        {"http:prepare", request_with("headers", Json::array({Json::array({"accept"})})),
         "clientConfig.headers must be a list of name-value pairs"},
        {"http:prepare", request_with("data", Json::array({1, 256})), "clientConfig.data must be a list of bytes"},
        {"http:prepare", request_with("data", "text"), "clientConfig.data must be a list of bytes"},
        {"http:prepare", request_with("maxRedirections", -1),
         "clientConfig.maxRedirections must be a number of zero or more"},
        {"http:prepare", request_with("connectTimeout", "30s"),
         "clientConfig.connectTimeout must be a number of zero or more"},
        {"http:prepare", request_with("proxy", 8080), "clientConfig.proxy must be an address or an object"},
        {"http:prepare", request_with("proxy", {{"all", {{"url", "http://proxy"}, {"basicAuth", {{"username", "u"}}}}}}),
         "clientConfig.proxy.all.basicAuth.password is missing"},
        {"http:prepare", request_with("danger", {{"acceptInvalidCerts", "no"}}),
         "clientConfig.danger.acceptInvalidCerts cannot be string"},
        {"http:send", Json::object(), "rid is missing"},
        {"http:send", {{"rid", -1e300}}, "rid must be a whole number from 0 to 4294967295, not -1e+300"},
        {"http:read_body", {{"rid", 1}}, "streamChannel is missing"},
        {"http:read_body", {{"rid", 1}, {"streamChannel", "channel"}},
         "streamChannel must be a whole number from 0 to 4294967295, not \"channel\""},
        {"http:cancel", {{"rid", "1"}}, "rid must be a whole number from 0 to 4294967295, not \"1\""},
        {"opener:open_url", Json::object(), "url is missing"},
        {"opener:open_url", {{"url", Json::array({"https://example.org/"})}}, "url cannot be array"},
        {"opener:open_url", {{"url", "https://example.org/"}, {"with", 7}}, "with cannot be number"},
    };
    for (const auto& [command, args, refusal] : cases) {
        SCOPED_TRACE(command + " " + args.dump());
        auto answered = call(command, args);
        // First that an answer came, then that it is an error: reading an empty optional or the
        // error of a success would be undefined. Either failure ends the test, so the later rows
        // do not run.
        ASSERT_TRUE(answered);
        ASSERT_FALSE(*answered);
        // For store:save with an empty object the whole text is "invalid arguments for store:save:
        // rid is missing".
        EXPECT_EQ(answered->error().message, "invalid arguments for " + command + ": " + refusal);
        EXPECT_EQ(answered->error().kind, ErrorKind::invalid_argument);
    }
    // Nothing ran: no store opened, no address handed to the desktop.
    EXPECT_FALSE(store.find("a.json"));
    EXPECT_TRUE(host.opened.empty());
}

} // namespace
} // namespace orvane
