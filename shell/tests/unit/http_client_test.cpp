/*
 * The tests drive the HTTP client service through its bridge commands, as a page does. Prepare
 * checks a request and answers a resource id, send trades that id for a response head with an id
 * of its own, and read_body streams the body to a channel; fetch does all of this in one call.
 * Client joins a host, the service and a recording page, and runs the main loop until an answer is
 * there. The fixture's tests share one HTTPS server, and loopback listeners play peers that must
 * stay uncontacted or that never answer. The last tests call prepare_request and ResponseStream
 * directly.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "http/http_client_service.hpp"
#include "http/http_exchange.hpp"
#include "http/request_plan.hpp"
#include "http/response_stream.hpp"
#include "core/temporary_folder.hpp"
#include "support/environment.hpp"
#include "support/fakes.hpp"
#include "support/https_test_server.hpp"
#include "support/loopback_listener.hpp"

namespace orvane::http {
namespace {

using testing::TestServer;

namespace fs = std::filesystem;
using bridge::Answer;
using bridge::RawBytes;
using Bytes = std::vector<std::uint8_t>;

// The calling document: records what the shell sends to its channels.
class RecordingPage final : public bridge::Page {
  public:
    const std::string& window_label() const override { return label_; }
    const std::string& origin() const override { return origin_; }
    bridge::HandleTable& handles() override { return handles_; }
    void send(bridge::CallbackId callback, bridge::Payload message) override
    {
        // Body pieces can arrive from another thread while the test thread polls messages(), as
        // the test that cancels a running read does, so both sides take the lock.
        std::lock_guard lock(mutex_);
        sent_.emplace_back(callback, std::move(message));
    }
    // Returns copies made under the lock, in the order of sending, so the caller keeps no
    // reference into a list that may still grow. A message on the channel that is not raw bytes
    // makes std::get throw.
    std::vector<Bytes> messages(bridge::CallbackId channel)
    {
        std::lock_guard lock(mutex_);
        std::vector<Bytes> bytes;
        for (auto& [to, message] : sent_)
            if (to == channel)
                bytes.push_back(std::get<RawBytes>(message).bytes);
        return bytes;
    }

  private:
    std::string label_ = "main";
    std::string origin_ = "tarnwell://localhost";
    bridge::HandleTable handles_;
    std::mutex mutex_;
    std::vector<std::pair<bridge::CallbackId, bridge::Payload>> sent_;
};

// One started HTTP client service on a host with real workers, and a page calling it.
class Client {
  public:
    explicit Client(HttpClientOptions options) : service_(std::move(options))
    {
        // A constructor cannot use ASSERT, which returns from the function, so a failed start is
        // recorded and the test runs on.
        auto started = service_.start(host_);
        EXPECT_TRUE(started) << (started ? "" : started.error().message);
    }

    using Pending = std::shared_ptr<std::optional<Answer>>;

    // Makes the call; the answer arrives through the main loop that finish() runs.
    Pending start(const std::string& command, Json args)
    {
        // The callback shares ownership of the slot, so an answer that comes after the test has
        // dropped its Pending still has a valid place to go.
        auto result = std::make_shared<std::optional<Answer>>();
        host_.bridge().call(bridge::Call{command, std::move(args), "tarnwell://localhost/12/alarm"}, page_,
                            [result](Answer answer) { *result = std::move(answer); });
        return result;
    }

    Answer finish(const Pending& result)
    {
        // A generous bound so that a hang fails the test instead of stalling the run.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The answer's callback runs inside run_all() on this thread, so the slot needs no lock.
        // The short sleep between rounds gives the workers time without spinning. An answer that
        // some earlier call's loop already delivered is returned at once.
        while (!*result && std::chrono::steady_clock::now() < give_up) {
            host_.main_loop_.run_all();
            if (!*result)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!*result) {
            ADD_FAILURE() << "no answer";
            return bridge::refuse("no answer");
        }
        return **result;
    }

    Answer call(const std::string& command, Json args) { return finish(start(command, std::move(args))); }

    Answer prepare(const Json& config) { return call("http:prepare", {{"clientConfig", config}}); }

    // The messages one read_body sent to its channel.
    std::vector<Bytes> read_body(const Json& rid, Answer* outcome = nullptr)
    {
        // A new channel for each read keeps the messages of two reads apart, even when both are
        // for the same response.
        const bridge::CallbackId channel = ++last_channel_;
        auto read = call("http:read_body", {{"rid", rid}, {"streamChannel", channel}});
        // A caller that passes an outcome wants to judge the result itself, so a refusal is handed
        // over without failing the test. Without one, a refusal is recorded as a failure. Either
        // way the messages sent up to then are returned.
        if (outcome)
            *outcome = read;
        else
            EXPECT_TRUE(read) << (read ? "" : read.error().message);
        return page_->messages(channel);
    }

    // Runs only the service's exit step. The host and the page stay alive, so finish() can still
    // collect the answers of calls that the exit has ended.
    void exit() { service_.on_exit(); }
    HttpClientService& service() { return service_; }
    RecordingPage& page() { return *page_; }
    testing::TestHost& host() { return host_; }

  private:
    // Members are destroyed in reverse order, so the host, declared first, outlives the service
    // that was started on it.
    testing::TestHost host_;
    HttpClientService service_;
    std::shared_ptr<RecordingPage> page_ = std::make_shared<RecordingPage>();
    bridge::CallbackId last_channel_ = 0;
};

struct Fetched {
    Json head;        // what send answered
    std::string body; // the pieces without their flags
};

// A refusal turns into null instead of throwing, so a test that reads a field of a failed answer
// gets null and fails in its comparison.
Json json_of(const Answer& answer)
{
    return answer ? std::get<Json>(*answer) : Json();
}

// A success yields a visible text, so a test that expects a certain refusal reports "(no error)"
// when the call went through.
std::string error_of(const Answer& answer)
{
    return answer ? std::string("(no error)") : answer.error().message;
}

Json request(std::string url, std::string method = "GET")
{
    // Fields the page leaves unset are sent as null. Tests start from this object and overwrite
    // single fields, such as "data" or "maxRedirections".
    return {{"method", std::move(method)},
            {"url", std::move(url)},
            {"headers", Json::array()},
            {"data", nullptr},
            {"maxRedirections", nullptr},
            {"connectTimeout", nullptr},
            {"proxy", nullptr},
            {"danger", nullptr}};
}

// A header list as the page sends it: [[name, value], ...].
Json header_pairs(std::initializer_list<std::pair<std::string, std::string>> headers)
{
    Json list = Json::array();
    for (const auto& [name, value] : headers)
        list.push_back(Json::array({name, value}));
    return list;
}

// The joined body; every message but the last is a piece followed by 0, the last is [1].
std::optional<std::string> join_pieces(const std::vector<Bytes>& messages)
{
    // The messages "ab" + 0, "c" + 0 and then [1] give "abc", while [1] alone gives an empty body.
    // A piece must hold at least one byte before its flag, so a message with nothing but a 0 is
    // rejected, as is a list that does not end with [1].
    if (messages.empty() || messages.back() != Bytes{1})
        return std::nullopt;
    std::string body;
    for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
        if (messages[i].size() < 2 || messages[i].back() != 0)
            return std::nullopt;
        body.append(messages[i].begin(), messages[i].end() - 1);
    }
    return body;
}

// How many bytes of a body from the test server's /bytes/N stray from its pattern (byte i is i % 251).
std::size_t bytes_off_the_pattern(const std::string& body)
{
    std::size_t wrong = 0;
    // The cast is needed because char may be signed: byte 200 would otherwise compare as -56. The
    // period of 251 shares no factor with the usual buffer sizes, so a lost piece shows: 65536 %
    // 251 is 25, and skipping 64 KiB shifts the pattern by 25.
    for (std::size_t i = 0; i < body.size(); ++i)
        wrong += static_cast<unsigned char>(body[i]) != i % 251;
    return wrong;
}

// Runs prepare, send and read_body in turn, and reports the step that failed before it returns
// nullopt. The body is read with the id from the send's answer, because the id from prepare names
// the request and not the response.
std::optional<Fetched> fetch(Client& client, const Json& config)
{
    auto rid = client.prepare(config);
    if (!rid) {
        ADD_FAILURE() << "prepare: " << rid.error().message;
        return std::nullopt;
    }
    auto sent = client.call("http:send", {{"rid", json_of(rid)}});
    if (!sent) {
        ADD_FAILURE() << "send: " << sent.error().message;
        return std::nullopt;
    }
    auto messages = client.read_body(json_of(sent)["rid"]);
    auto body = join_pieces(messages);
    if (!body) {
        ADD_FAILURE() << "the body's messages are not pieces ended by [1]";
        return std::nullopt;
    }
    return Fetched{json_of(sent), *body};
}

// Every value of a header in an echo, by case-insensitive name.
std::vector<std::string> header_values(const Json& echo, std::string_view name)
{
    // Works on an echo as well as on a response head, since both carry "headers" as [name, value]
    // pairs. Repeated headers are all kept, so comparing with a list of one value also proves that
    // the header was sent once. The sizes are compared first because std::equal reads as many
    // characters of the name as the key has.
    std::vector<std::string> values;
    for (const auto& header : echo["headers"]) {
        auto key = header[0].get<std::string>();
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            values.push_back(header[1].get<std::string>());
    }
    return values;
}

class HttpClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // GoogleTest runs this before it builds the first fixture object, so the server is up and
        // the variable is set before the fixture's client starts. The server's files live in the
        // folder, which therefore has to exist first.
        folder_ = create_private_temporary_folder("orvane-http-test-").value();
        server_ = new TestServer(folder_);
        // Trusted through the standard environment, as a user's own authority would be.
        testing::set_environment("CURL_CA_BUNDLE", path_to_utf8(server_->authority()));
    }

    static void TearDownTestSuite()
    {
        // The server goes before the folder it was given, so it is not running while its files are
        // deleted.
        delete server_;
        server_ = nullptr;
        fs::remove_all(folder_);
    }

    // A fatal failure in SetUp keeps the test body from running, so a missing server gives one
    // clear message instead of a row of failed requests.
    void SetUp() override { ASSERT_TRUE(server_->running()) << "the HTTPS test server did not start"; }

    // The name picks a folder of its own for the cookie file, so cookies that one client saves do
    // not turn up in a client with another name.
    static HttpClientOptions options_with_cookies(const std::string& name)
    {
        HttpClientOptions options;
        options.cookie_file = folder_ / name / ".cookies";
        return options;
    }

    static std::string url(std::string_view path) { return server_->url(path); }

    static inline fs::path folder_;
    static inline TestServer* server_ = nullptr;
    // Built anew for each test, before SetUp runs. The running test's name selects the cookie
    // folder, which keeps the tests independent of each other's cookies.
    Client client{options_with_cookies(::testing::UnitTest::GetInstance()->current_test_info()->name())};
};

TEST_F(HttpClientTest, RefusesAddressesOutsideTheScopeWithoutTouchingTheNetwork)
{
    // The port is really open, so a request that slipped through would reach the listener. The
    // final check thus tells a refusal by the shell apart from a connection that merely failed.
    testing::LoopbackListener listener;
    const std::string port = std::to_string(listener.port());
    const std::string plain = "http://127.0.0.1:" + port + "/api/v1/user";
    struct Case {
        std::string url;
        std::string error;
    };
    for (const auto& [address, error] : {
             Case{plain, "url not allowed on the configured scope: " + plain},
             Case{"ftp://127.0.0.1:" + port + "/", "scheme ftp not supported"},
             Case{"file:///etc/passwd", "scheme file not supported"},
         }) {
        auto prepared = client.prepare(request(address));
        EXPECT_EQ(error_of(prepared), error) << address;
    }

    // Nor can a redirect leave it.
    auto rid = client.prepare(request(url("/redirect?to=" + plain)));
    // Prepare sees only the page's own address, which is allowed. The target becomes known when
    // the server answers with the redirect, so the refusal has to come from send.
    ASSERT_TRUE(rid) << rid.error().message;
    auto sent = client.call("http:send", {{"rid", json_of(rid)}});
    EXPECT_FALSE(sent);

    EXPECT_FALSE(listener.was_contacted());
}

// A redirect is checked against the scope like the page's own address: an https server
// outside it hears nothing, the page learns which address was refused.
TEST_F(HttpClientTest, RefusesARedirectToAnAddressOutsideTheScopeBeforeAskingIt)
{
    testing::LoopbackListener outside;
    const std::string elsewhere = "https://127.0.0.1:" + std::to_string(outside.port()) + "/api/v1/user";
    HttpClientOptions options = options_with_cookies("narrow");
    // The scope is cut down to the test server alone. The listener also speaks for an https
    // address, so here the scope has to stop the request and not the scheme.
    options.scope = UrlScope({url("/*")});
    Client narrow(std::move(options));

    // A redirect within the scope has to work first, otherwise the refusals below could come from
    // redirects failing in general.
    auto inside = fetch(narrow, request(url("/redirect?to=/echo")));
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->head["url"], url("/echo"));

    // A Location that starts with "//" takes its scheme from the redirecting address. The scope
    // check has to run on the resolved address, and the error names it with "https:" in front.
    for (const std::string& to : {elsewhere, "//127.0.0.1:" + std::to_string(outside.port()) + "/relative-to-scheme"}) {
        auto rid = narrow.prepare(request(url("/redirect?to=" + to)));
        ASSERT_TRUE(rid) << rid.error().message;
        auto sent = narrow.call("http:send", {{"rid", json_of(rid)}});
        EXPECT_EQ(error_of(sent), "url not allowed on the configured scope: " +
                                      (to.starts_with("//") ? "https:" + to : to));
    }
    EXPECT_FALSE(outside.was_contacted());
}

TEST_F(HttpClientTest, SendsThePagesRequestWithTheAddedHeaders)
{
    auto posted = fetch(client, request(url("/echo"), "POST"));
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->head["status"], 200);
    EXPECT_EQ(posted->head["statusText"], "OK");
    EXPECT_EQ(posted->head["url"], url("/echo"));
    auto echo = Json::parse(posted->body);
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(header_values(echo, "content-length"), std::vector<std::string>{"0"});
    EXPECT_EQ(header_values(echo, "origin"), std::vector<std::string>{"tarnwell://localhost"});
    ASSERT_EQ(header_values(echo, "user-agent").size(), 1u);
    EXPECT_TRUE(header_values(echo, "user-agent")[0].starts_with("orvane-http/"));
    EXPECT_TRUE(header_values(echo, "content-type").empty()) << "no form type the page did not ask for";

    // libcurl adds the length to a POST itself, not to a PUT.
    auto bodiless_put = fetch(client, request(url("/echo"), "PUT"));
    ASSERT_TRUE(bodiless_put);
    echo = Json::parse(bodiless_put->body);
    EXPECT_EQ(echo["method"], "PUT");
    EXPECT_EQ(header_values(echo, "content-length"), std::vector<std::string>{"0"});

    auto put = request(url("/echo"), "put");
    // The bytes 0 and 255 show that the body is neither cut at a zero nor passed through a text
    // encoding; all four arrive and the length says 4.
    put["data"] = {1, 2, 0, 255};
    // Each header tests a rule of its own: blanks around a value are trimmed, an empty value is
    // still sent, the page's User-Agent replaces the default one, and its Origin is overruled by
    // the origin of the calling document.
    put["headers"] = header_pairs({{"X-Trace", " abc "},
                                   {"Range", "bytes=0-"},
                                   {"Origin", "https://elsewhere.example"},
                                   {"User-Agent", "custom/1"},
                                   {"X-Empty", ""}});
    auto sent = fetch(client, put);
    ASSERT_TRUE(sent);
    echo = Json::parse(sent->body);
    EXPECT_EQ(echo["method"], "PUT");
    EXPECT_EQ(echo["body"], (Json{1, 2, 0, 255}));
    EXPECT_EQ(header_values(echo, "x-trace"), std::vector<std::string>{"abc"});
    EXPECT_EQ(header_values(echo, "x-empty"), std::vector<std::string>{""});
    // The page did not ask for this header; it comes with Range. In a compressed body, byte
    // positions would not be those of the content the page wants.
    EXPECT_EQ(header_values(echo, "accept-encoding"), std::vector<std::string>{"identity"});
    EXPECT_EQ(header_values(echo, "origin"), std::vector<std::string>{"tarnwell://localhost"});
    EXPECT_EQ(header_values(echo, "user-agent"), std::vector<std::string>{"custom/1"});
    EXPECT_EQ(header_values(echo, "content-length"), std::vector<std::string>{"4"});
}

TEST_F(HttpClientTest, FollowsRedirectsUpToTheLimitAndAnswersWithTheFinalResponse)
{
    const std::string once = url("/redirect?to=/echo");
    // The inner target is encoded twice, since each hop decodes once: the first redirect leads to
    // "/redirect?to=%2Fecho", the second to "/echo".
    const std::string twice = url("/redirect?to=%2Fredirect%3Fto%3D%252Fecho");

    auto followed = fetch(client, request(once));
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->head["status"], 200);
    EXPECT_EQ(followed->head["url"], url("/echo"));
    EXPECT_EQ(Json::parse(followed->body)["path"], "/echo");
    EXPECT_EQ(header_values(followed->head, "content-type"), std::vector<std::string>{"application/json"});
    EXPECT_TRUE(header_values(followed->head, "location").empty()) << "headers of the redirect leaked";

    auto not_followed = request(once);
    // With a limit of 0 the redirect itself is the answer, Location header included, and the send
    // succeeds. Going over a limit above 0, as in the last case, makes the send fail.
    not_followed["maxRedirections"] = 0;
    auto redirect = fetch(client, not_followed);
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->head["status"], 302);
    EXPECT_EQ(redirect->head["statusText"], "Found");
    EXPECT_EQ(redirect->head["url"], once);
    std::vector<std::string> names;
    for (const auto& header : redirect->head["headers"])
        names.push_back(header[0].get<std::string>());
    EXPECT_EQ(names, (std::vector<std::string>{"Server", "Date", "Location", "Content-Length"}))
        << "the final response's headers, in the server's order";

    auto limited = request(twice);
    limited["maxRedirections"] = 1;
    auto rid = client.prepare(limited);
    auto sent = client.call("http:send", {{"rid", json_of(rid)}});
    EXPECT_FALSE(sent) << "two redirects with a limit of one";
}

TEST_F(HttpClientTest, StreamsTheBodyInOrderAndEndsItWithTheFinalFlag)
{
    auto chunked = fetch(client, request(url("/chunked")));
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->body, "first-second-third");

    struct Case {
        std::string path;
        int status;
        std::string status_text;
    };
    // A response without any bytes still sends the final flag, so the page can tell an empty body
    // from a broken one. Status 599 arrives with an empty text, which is passed on as it is.
    for (const auto& [path, status, status_text] :
         {Case{"/empty", 200, "OK"}, Case{"/no-content", 204, "No Content"}, Case{"/status/599", 599, ""}}) {
        auto rid = client.prepare(request(url(path)));
        auto sent = client.call("http:send", {{"rid", json_of(rid)}});
        ASSERT_TRUE(sent) << path << ": " << sent.error().message;
        EXPECT_EQ(json_of(sent)["status"], status) << path;
        EXPECT_EQ(json_of(sent)["statusText"], status_text) << path;
        auto response = json_of(sent)["rid"];
        EXPECT_EQ(client.read_body(response), std::vector<Bytes>{{1}}) << path;

        // Sending consumed the request and reading consumed the response.
        EXPECT_EQ(error_of(client.call("http:send", {{"rid", json_of(rid)}})),
                  "resource id " + json_of(rid).dump() + " is invalid");
        Answer again;
        client.read_body(response, &again);
        EXPECT_EQ(error_of(again), "resource id " + response.dump() + " is invalid");
    }
}

TEST_F(HttpClientTest, FailsTheBodyWithoutTheFinalFlagWhenTheTransferBreaks)
{
    auto rid = client.prepare(request(url("/truncated")));
    auto sent = client.call("http:send", {{"rid", json_of(rid)}});
    ASSERT_TRUE(sent) << sent.error().message;
    Answer read;
    // The head arrived whole, so send succeeded and the break shows only here. Pieces may have
    // been delivered before it, so the test accepts any messages as long as the last one is not
    // the final flag.
    auto messages = client.read_body(json_of(sent)["rid"], &read);
    EXPECT_FALSE(read);
    EXPECT_TRUE(messages.empty() || messages.back() != Bytes{1});
}

// The body of an http:fetch answer, decoded; nullopt when it has none.
std::optional<std::string> whole_body(const Json& answer)
{
    if (!answer.contains("body"))
        return std::nullopt;
    const auto text = answer["body"].get<std::string>();
    // Base64 text is longer than the bytes it stands for, four characters for three bytes, so a
    // buffer of the text's size is large enough. It is cut to the decoded length afterwards. With
    // no end pointer passed, sodium refuses text that it cannot decode to its last character.
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

TEST_F(HttpClientTest, FetchAnswersWithTheHeadAndTheWholeBodyInOneCall)
{
    auto config = request(url("/echo"), "POST");
    config["data"] = {1, 2, 0, 255};
    config["headers"] = header_pairs({{"X-Trace", "abc"}});
    auto posted = client.call("http:fetch", {{"clientConfig", config}});
    ASSERT_TRUE(posted) << posted.error().message;
    EXPECT_EQ(json_of(posted)["status"], 200);
    EXPECT_EQ(json_of(posted)["statusText"], "OK");
    EXPECT_EQ(json_of(posted)["url"], url("/echo"));
    EXPECT_EQ(header_values(json_of(posted), "content-type"), std::vector<std::string>{"application/json"});
    // The body came along with the head, so there is no response left to read and no id for one.
    EXPECT_FALSE(json_of(posted).contains("rid"));
    auto body = whole_body(json_of(posted));
    ASSERT_TRUE(body);
    auto echo = Json::parse(*body);
    EXPECT_EQ(echo["body"], (Json{1, 2, 0, 255}));
    EXPECT_EQ(header_values(echo, "x-trace"), std::vector<std::string>{"abc"});
    EXPECT_EQ(header_values(echo, "origin"), std::vector<std::string>{"tarnwell://localhost"});

    // A body in pieces after the head, none at all, one made without the network.
    struct Case {
        std::string address;
        int status;
        std::string body;
    };
    for (const auto& [address, status, expected] : {Case{url("/chunked"), 200, "first-second-third"},
                                                     Case{url("/no-content"), 204, ""},
                                                     Case{"data:,A%20brief%20note", 200, "A brief note"}}) {
        auto fetched = client.call("http:fetch", {{"clientConfig", request(address)}});
        ASSERT_TRUE(fetched) << address << ": " << fetched.error().message;
        EXPECT_EQ(json_of(fetched)["status"], status) << address;
        EXPECT_EQ(whole_body(json_of(fetched)), expected) << address;
    }
    // Nothing stays behind for the page to close.
    EXPECT_FALSE(client.page().handles().contains(1));
}

TEST_F(HttpClientTest, FetchHandsALargerBodyOnToReadBodyFromItsFirstByte)
{
    // Half a MiB more than fits into one answer, so fetch has to answer with an id instead of a
    // body. Bytes taken in before the limit was noticed must come first in read_body; the pattern
    // check from byte 0 would show them missing.
    constexpr std::size_t size = whole_body_limit + (512u << 10);
    auto fetched = client.call("http:fetch", {{"clientConfig", request(url("/bytes/" + std::to_string(size)))}});
    ASSERT_TRUE(fetched) << fetched.error().message;
    EXPECT_EQ(json_of(fetched)["status"], 200);
    EXPECT_FALSE(json_of(fetched).contains("body"));
    auto body = join_pieces(client.read_body(json_of(fetched)["rid"]));
    ASSERT_TRUE(body);
    ASSERT_EQ(body->size(), size);
    EXPECT_EQ(bytes_off_the_pattern(*body), 0u);
}

TEST_F(HttpClientTest, FetchFailsAsPrepareAndSendDoAndForABodyThatBreaks)
{
    testing::LoopbackListener listener;
    const std::string plain = "http://127.0.0.1:" + std::to_string(listener.port()) + "/api/v1/user";
    EXPECT_EQ(error_of(client.call("http:fetch", {{"clientConfig", request(plain)}})),
              "url not allowed on the configured scope: " + plain);
    EXPECT_EQ(error_of(client.call("http:fetch", {{"clientConfig", request(url("/echo"), "GE T")}})),
              "invalid method: GE T");
    EXPECT_EQ(error_of(client.call("http:fetch", {{"clientConfig", request(url("/redirect?to=" + plain))}})),
              "url not allowed on the configured scope: " + plain);
    // The head of this response arrives intact, and send alone would succeed. Fetch promises the
    // whole body, so it fails the call instead of answering with a part.
    EXPECT_FALSE(client.call("http:fetch", {{"clientConfig", request(url("/truncated"))}}));
    EXPECT_FALSE(listener.was_contacted());
}

TEST_F(HttpClientTest, WarmUpLeavesAConnectionThatThePagesFirstRequestUses)
{
    // The echo's "earlier" tells how many requests the server had already seen on the same
    // connection. If the fetch fails, the result is null, which equals no number, so the
    // comparison fails too.
    auto earlier_requests = [](Client& caller) {
        auto fetched = caller.call("http:fetch", {{"clientConfig", request(url("/echo"))}});
        auto body = fetched ? whole_body(json_of(fetched)) : std::nullopt;
        return body ? Json::parse(*body)["earlier"] : Json();
    };
    EXPECT_EQ(earlier_requests(client), 0) << "a fresh client opens a connection for its first request";

    Client warmed(options_with_cookies("warmed"));
    // Atomic because the callback sets it from another thread: the test only sleeps here and does
    // not run the main loop.
    std::atomic<bool> opened = false;
    warmed.service().warm_up({url("/echo"), url("/bytes/1")}, [&opened] { opened = true; });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!opened && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(opened);
    EXPECT_EQ(earlier_requests(warmed), 1) << "one early request for the origin, on the connection the page then uses";

    // An address outside the scope opens nothing.
    testing::LoopbackListener listener;
    // No waiting is needed this time: with no address in scope there is nothing to open, and the
    // callback has to run before warm_up returns.
    std::atomic<bool> refused = false;
    warmed.service().warm_up({"http://127.0.0.1:" + std::to_string(listener.port()) + "/"}, [&refused] { refused = true; });
    EXPECT_TRUE(refused);
    EXPECT_FALSE(listener.was_contacted());
}

TEST_F(HttpClientTest, HoldsBackATransferThatRunsAheadOfThePageAndDeliversItWhole)
{
    // 24 MiB, meant to be far more than the stream holds before it pauses the transfer. A smaller
    // body could arrive whole before the pause and prove nothing.
    constexpr std::size_t size = 24u << 20;
    auto rid = client.prepare(request(url("/bytes/" + std::to_string(size))));
    auto sent = client.call("http:send", {{"rid", json_of(rid)}});
    ASSERT_TRUE(sent) << sent.error().message;
    const auto response_rid = json_of(sent)["rid"].get<bridge::Handle>();

    // Nobody reads yet: the transfer must stop taking bytes instead of buffering them all.
    auto response = client.page().handles().get<HttpResponse>(response_rid);
    ASSERT_TRUE(response);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The loop also stops when the body has ended. That would mean everything was buffered without
    // a pause, and the check below then fails at once instead of after a minute.
    while (!response->body().producer_paused() && !response->body().ended() &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(response->body().producer_paused());
    // Drops the test's own reference, so that the read works with the response as a page's read
    // would, with nobody else holding it.
    response.reset();

    // Reading resumes it and the body arrives whole and in order.
    auto body = join_pieces(client.read_body(response_rid));
    ASSERT_TRUE(body);
    ASSERT_EQ(body->size(), size);
    EXPECT_EQ(bytes_off_the_pattern(*body), 0u);
}

TEST_F(HttpClientTest, CancelBeforeSendFailsTheSend)
{
    auto rid = client.prepare(request(url("/echo")));
    ASSERT_TRUE(rid);
    auto canceled = client.call("http:cancel", {{"rid", json_of(rid)}});
    ASSERT_TRUE(canceled) << canceled.error().message;
    EXPECT_EQ(json_of(canceled), nullptr);
    // The cancelled request keeps its id until it is sent, so the page is told why the send failed
    // and not that the id is invalid.
    EXPECT_EQ(error_of(client.call("http:send", {{"rid", json_of(rid)}})), "Request canceled");

    EXPECT_EQ(error_of(client.call("http:cancel", {{"rid", 4000000000u}})),
              "resource id 4000000000 is invalid");
}

TEST_F(HttpClientTest, CancelStopsASendThatIsWaitingForTheServer)
{
    // A peer that accepts the connection and never answers the TLS handshake.
    testing::LoopbackListener silent;
    auto rid = client.prepare(request("https://127.0.0.1:" + std::to_string(silent.port()) + "/"));
    ASSERT_TRUE(rid);
    auto sending = client.start("http:send", {{"rid", json_of(rid)}});
    // Waiting for the connection, up to 60,000 ms, makes sure that the cancel hits a send already
    // under way and not one still to be started.
    ASSERT_TRUE(silent.was_contacted(60'000)) << "the send never reached the server";

    auto canceled = client.call("http:cancel", {{"rid", json_of(rid)}});
    EXPECT_TRUE(canceled) << error_of(canceled);
    EXPECT_EQ(error_of(client.finish(sending)), "Request canceled");
}

TEST_F(HttpClientTest, CancelStopsABodyThatIsBeingRead)
{
    // The head promises 100 bytes, ten come, and then the server goes quiet.
    auto rid = client.prepare(request(url("/stall-body")));
    auto sent = client.call("http:send", {{"rid", json_of(rid)}});
    ASSERT_TRUE(sent) << sent.error().message;
    const Json response = json_of(sent)["rid"];
    // Far from the small numbers that Client counts up for its own reads, so the second read below
    // cannot mix its messages into this channel.
    const bridge::CallbackId channel = 900;
    auto reading = client.start("http:read_body", {{"rid", response}, {"streamChannel", channel}});
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Once a piece is here, the read is surely in progress, which both the second read and the
    // cancel depend on.
    while (client.page().messages(channel).empty() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(client.page().messages(channel).empty()) << "the first bytes never came";

    Answer twice;
    // A second reader is turned away and must leave the first one undisturbed: the cancel below
    // still finds the first read waiting.
    client.read_body(response, &twice);
    EXPECT_EQ(error_of(twice), "the body of response " + response.dump() + " is being read already");

    // Cancel takes the id of a response as well as that of a request. The read ends with an error,
    // so the channel's last message remains a piece and the page cannot take ten bytes for the
    // whole body.
    auto canceled = client.call("http:cancel", {{"rid", response}});
    EXPECT_TRUE(canceled) << error_of(canceled);
    EXPECT_EQ(error_of(client.finish(reading)), "Request canceled") << "not the stall limit's end";
    EXPECT_NE(client.page().messages(channel).back(), Bytes{1});
    EXPECT_EQ(error_of(client.call("http:cancel", {{"rid", response}})),
              "resource id " + response.dump() + " is invalid")
        << "the failed read consumed the response";
}

TEST_F(HttpClientTest, ExitEndsTheSendsThatAreStillWaiting)
{
    // A peer that never answers the TLS handshake: libcurl alone would wait out its
    // five-minute connect timeout, far beyond finish()'s bound.
    testing::LoopbackListener silent;
    auto waiting = client.prepare(request("https://127.0.0.1:" + std::to_string(silent.port()) + "/"));
    // Prepared before the exit, so that its later send has a valid id and can fail only because
    // the client has stopped.
    auto queued = client.prepare(request(url("/echo")));
    ASSERT_TRUE(waiting && queued);
    auto sending = client.start("http:send", {{"rid", json_of(waiting)}});
    ASSERT_TRUE(silent.was_contacted(60'000)) << "the send never reached the server";

    client.exit();
    EXPECT_EQ(error_of(client.finish(sending)), "the HTTP client has stopped");
    // A send that the workers run only after the exit fails at once as well.
    EXPECT_EQ(error_of(client.call("http:send", {{"rid", json_of(queued)}})), "the HTTP client has stopped");
}

TEST_F(HttpClientTest, KeepsCookiesAcrossRequestsAndRestarts)
{
    auto options = options_with_cookies("restart");
    {
        // The inner block ends this client before the file is examined. Whatever the second client
        // knows of the session must then come from the file.
        Client first(options);
        ASSERT_TRUE(fetch(first, request(url("/set-cookie?abc123"))));
        auto echo = fetch(first, request(url("/echo")));
        ASSERT_TRUE(echo);
        EXPECT_EQ(header_values(Json::parse(echo->body), "cookie"),
                  std::vector<std::string>{"session=abc123"});
        first.exit();
    }

#ifndef _WIN32 // Windows has no mode bits: the folder's access list applies
    // The mask compares all the permission bits, so the file must be readable and writable for its
    // owner and closed to everyone else; the session cookie in it would let another user act as
    // this one.
    EXPECT_EQ(fs::status(options.cookie_file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
    std::ifstream saved(options.cookie_file);
    std::stringstream contents;
    contents << saved.rdbuf();
    EXPECT_TRUE(contents.str().starts_with("# Netscape HTTP Cookie File\n")) << contents.str();
    EXPECT_NE(contents.str().find("session\tabc123"), std::string::npos) << contents.str();

    // A save cut off by a crash left its temporary file; the next start removes it.
    const auto stale = options.cookie_file.parent_path() / "..cookies.Ab12Cd";
    const auto unrelated = options.cookie_file.parent_path() / ".cookies.bak";
    std::ofstream(stale) << "# Netscape HTTP Cookie File\n";
    std::ofstream(unrelated) << "kept";
    {
        Client second(options);
        // Checked right after construction, before any request, so the removal must happen during
        // the service's start.
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_TRUE(fs::exists(unrelated));
        auto echo = fetch(second, request(url("/echo")));
        ASSERT_TRUE(echo);
        EXPECT_EQ(header_values(Json::parse(echo->body), "cookie"),
                  std::vector<std::string>{"session=abc123"});
    }

    // A file that cannot be read (here a folder stands in its place) gives an empty store.
    auto unreadable = options_with_cookies("unreadable");
    // The start must succeed all the same, which Client's constructor checks, and requests go out
    // without cookies.
    fs::create_directories(unreadable.cookie_file);
    Client third(unreadable);
    auto echo = fetch(third, request(url("/echo")));
    ASSERT_TRUE(echo);
    EXPECT_TRUE(header_values(Json::parse(echo->body), "cookie").empty());
}

TEST_F(HttpClientTest, DecodesDataAddressesWithoutTheNetwork)
{
    struct Decoded {
        std::string address;
        std::string mime_type;
        std::string body;
    };
    // The answer is shaped like one from a server: status 200 and a single content-type header. An
    // address without a type gets "text/plain;charset=US-ASCII", base64 may lack its padding
    // ("SGk" gives "Hi"), and plain data is percent-decoded.
    for (const auto& [address, mime_type, body] : {
             Decoded{"data:text/plain;base64,SGVsbG8sIFdvcmxkIQ==", "text/plain", "Hello, World!"},
             Decoded{"data:;base64,SGk", "text/plain;charset=US-ASCII", "Hi"},
             Decoded{"data:,A%20brief%20note", "text/plain;charset=US-ASCII", "A brief note"},
             Decoded{"data:application/json;charset=utf-8,%7B%22a%22%3A1%7D",
                     "application/json;charset=utf-8", "{\"a\":1}"},
             Decoded{"data:text/plain,", "text/plain", ""},
         }) {
        auto fetched = fetch(client, request(address));
        ASSERT_TRUE(fetched) << address;
        EXPECT_EQ(fetched->head["status"], 200) << address;
        EXPECT_EQ(fetched->head["statusText"], "OK") << address;
        EXPECT_EQ(fetched->head["url"], address);
        EXPECT_EQ(fetched->head["headers"], header_pairs({{"content-type", mime_type}})) << address;
        EXPECT_EQ(fetched->body, body) << address;
    }

    struct Broken {
        std::string address;
        std::string error;
    };
    // Decoding takes place in prepare, so the errors appear there. "@" is no base64 character, a
    // lone "S" carries 6 bits and so not one full byte, and the last address has no comma to mark
    // where its data starts.
    for (const auto& [address, error] : {
             Broken{"data:text/plain;base64,SGVsbG8@", "failed to decode data url into bytes"},
             Broken{"data:;base64,S", "failed to decode data url into bytes"},
             Broken{"data:text/plain;charset=utf-8", "failed to process data url"},
         })
        EXPECT_EQ(error_of(client.prepare(request(address))), error) << address;
}

TEST_F(HttpClientTest, RefusesInvalidRequestsAtPrepare)
{
    struct Case {
        std::string method;
        Json headers;
        Json danger;
        std::string error;
    };
    const Json none = Json::array();
    // A line break in a value would start a header line of its own, and a blank in a method would
    // split the request line. The value with a zero byte needs its explicit length of 3, because
    // building it from the literal alone would stop after "a".
    for (const auto& [method, headers, danger, error] : {
             Case{"GET", header_pairs({{"Bad Header", "x"}}), nullptr, "invalid header name: Bad Header"},
             Case{"GET", header_pairs({{"", "x"}}), nullptr, "invalid header name: "},
             Case{"GET", header_pairs({{"X-Note", "a\r\nX-Injected: yes"}}), nullptr,
                  "invalid header value for X-Note"},
             Case{"GET", header_pairs({{"X-Note", std::string("a\0b", 3)}}), nullptr,
                  "invalid header value for X-Note"},
             Case{"GE T", none, nullptr, "invalid method: GE T"},
             Case{"", none, nullptr, "invalid method: "},
             Case{"GET",
                  none,
                  {{"acceptInvalidCerts", true}},
                  "relaxed certificate checks (danger.acceptInvalidCerts) are not supported"},
         }) {
        auto config = request(url("/echo"), method);
        config["headers"] = headers;
        config["danger"] = danger;
        EXPECT_EQ(error_of(client.prepare(config)), error) << method << " " << headers.dump();
    }
}

TEST_F(HttpClientTest, EndsATransferThatStallsOrRunsTooLongWithASentenceForThePage)
{
    using std::chrono::seconds;
    struct Case {
        std::string path;
        HttpLimits limits;
        bool stalls_in_body; // the head arrives, the body does not end
        std::string error;
    };
    // The first limit is for silence, the second for the whole request. "/trickle" keeps sending
    // often enough to satisfy the 1 s limit, so the 2 s total has to end it. "/stall" sends no
    // head, so there the send itself fails.
    for (const auto& [path, limits, stalls_in_body, error] : {
             Case{"/stall", {seconds(1), seconds(60)}, false, "the server sent nothing for 1 s"},
             Case{"/stall-body", {seconds(1), seconds(60)}, true, "the server sent nothing for 1 s"},
             Case{"/trickle", {seconds(1), seconds(2)}, true, "the request took longer than 2 s"},
         }) {
        HttpClientOptions options = options_with_cookies("limits");
        options.limits = limits;
        Client limited(options);
        auto rid = limited.prepare(request(url(path)));
        ASSERT_TRUE(rid) << rid.error().message;
        auto sent = limited.call("http:send", {{"rid", json_of(rid)}});
        // Starts as the send's answer and is replaced by the read's when the failure comes in the
        // body, so one check at the end serves both kinds.
        Answer outcome = sent;
        if (stalls_in_body) {
            ASSERT_TRUE(sent) << path << ": " << sent.error().message;
            auto messages = limited.read_body(json_of(sent)["rid"], &outcome);
            EXPECT_TRUE(messages.empty() || messages.back() != Bytes{1})
                << path << ": the body ended as if complete";
        }
        // The sentence first, libcurl's own text after it for the log.
        EXPECT_TRUE(error_of(outcome).starts_with(error + " (")) << path << ": " << error_of(outcome);
    }
}

TEST_F(HttpClientTest, StalledRequestsLeaveTheWorkersToTheOtherOperations)
{
    // Far more stalled requests than workers, and limits that do not end them during the test.
    HttpClientOptions options = options_with_cookies("stalled");
    // Ten minutes is well beyond the 60 s that finish() waits, so a send that ends during the test
    // was not ended by a limit.
    options.limits = HttpLimits{std::chrono::seconds(600), std::chrono::seconds(600)};
    Client stalled(options);
    std::vector<Client::Pending> sends;
    for (int i = 0; i < 12; ++i) {
        auto rid = stalled.prepare(request(url("/stall")));
        ASSERT_TRUE(rid) << rid.error().message;
        sends.push_back(stalled.start("http:send", {{"rid", json_of(rid)}}));
    }

    // An operation on the same workers, queued behind all of the sends: it answers while
    // every send still waits for its server.
    stalled.host().bridge().add("store:get", bridge::RunOn::workers,
                                [](const bridge::CallContext&) { return bridge::answer("ran"); });
    // This call runs the main loop, which would also deliver the answer of any send that had
    // ended. Slots still empty afterwards therefore show that the sends are waiting, although they
    // were queued first.
    EXPECT_EQ(json_of(stalled.call("store:get", Json::object())), "ran");
    for (const auto& send : sends)
        EXPECT_FALSE(*send) << "a stalled send ended before the other operation ran";

    // Exiting ends them all.
    stalled.exit();
    for (const auto& send : sends)
        EXPECT_EQ(error_of(stalled.finish(send)), "the HTTP client has stopped");
}

TEST_F(HttpClientTest, KeepsCertificateChecksOn)
{
    HttpClientOptions options = options_with_cookies("untrusting");
    // Names a certificate bundle that does not hold the test server's authority. The option has to
    // take precedence over the variable set for the suite, or the send would succeed.
    options.trust = TlsTrust{.ca_file = "/etc/ssl/certs/ca-certificates.crt", .ca_dir = {}};
    Client untrusting(options);
    auto config = request(url("/echo"));
    // Setting the flags to false asks for nothing unusual, so prepare accepts them; only true is
    // refused. The send then has to fail on the certificate.
    config["danger"] = {{"acceptInvalidCerts", false}, {"acceptInvalidHostnames", false}};
    auto rid = untrusting.prepare(config);
    ASSERT_TRUE(rid) << rid.error().message;
    auto sent = untrusting.call("http:send", {{"rid", json_of(rid)}});
    // In OpenSSL's words or in Schannel's ("CertGetCertificateChain trust error ...").
    std::string refusal = error_of(sent);
    // The TLS libraries capitalise the word differently, so the search runs on lower-case text.
    std::ranges::transform(refusal, refusal.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(refusal.find("certificate"), std::string::npos) << error_of(sent);
}

TEST(PrepareRequest, NamesARefusedAddressAsThePageGaveIt)
{
    // libcurl's normalised form ("http://x/") would not be found in the page's code.
    const UrlScope scope{{"https://*"}};
    const PrepareContext context{scope, "tarnwell://localhost", "orvane-http/test"};
    struct Case {
        std::string url;
        std::string error;
    };
    for (const auto& [address, error] : {
             Case{"http://x", "url not allowed on the configured scope: http://x"},
             Case{"http://x/a?b", "url not allowed on the configured scope: http://x/a?b"},
             Case{"HTTP://Example.org:80", "url not allowed on the configured scope: HTTP://Example.org:80"},
             Case{"ftp://host", "scheme ftp not supported"},
         }) {
        auto prepared = prepare_request(Json{{"url", address}, {"method", "GET"}}.get<RequestConfig>(), context);
        ASSERT_FALSE(prepared) << address;
        EXPECT_EQ(prepared.error().message, error);
    }
}

TEST(PrepareRequest, ClampsCountsBeyondTheRangeOfLong)
{
    // A fraction the size of 2^63 and more has no long value: converting it unchecked is
    // undefined (the sanitizer build stops there).
    const UrlScope scope{{"https://*"}};
    const PrepareContext context{scope, "tarnwell://localhost", "orvane-http/test"};
    struct Case {
        Json given;
        long expected;
    };
    // The largest 64-bit long is about 9.22e18, so 9.3e18 and 1e300 are clamped, and so is 2^63,
    // which is one more than it. 1500.7 loses its fraction and becomes 1500. Where long has 32
    // bits the same inputs are still too large, and LONG_MAX follows the platform.
    for (const auto& [given, expected] : {Case{1e300, LONG_MAX}, Case{9.3e18, LONG_MAX}, Case{1500.7, 1500L},
                                          Case{Json(std::uint64_t{1} << 63), LONG_MAX}, Case{0.0, 0L}}) {
        auto config = Json{{"url", "https://x/"}, {"method", "GET"}, {"connectTimeout", given}, {"maxRedirections", given}};
        auto prepared = prepare_request(config.get<RequestConfig>(), context);
        ASSERT_TRUE(prepared) << given << ": " << prepared.error().message;
        const auto& request = std::get<NetworkRequest>(*prepared);
        EXPECT_EQ(request.connect_timeout_ms, expected) << given;
        EXPECT_EQ(request.redirect_limit, expected) << given;
    }
}

TEST(ResponseStream, PausesAProducerFarAheadAndResumesItOnceTheReaderCatchesUp)
{
    ResponseStream stream;
    int resumed = 0;
    stream.on_drained([&] { ++resumed; });
    const Bytes piece(64 * 1024, 7);

    std::size_t offered = 0;
    // A refused piece is not queued, so only accepted ones are counted; the sum at the end depends
    // on it. The bound of 10,000 pieces of 64 KiB, 625 MiB in all, ends the loop even if the
    // stream never says stop.
    for (int i = 0; i < 10'000 && stream.offer(piece); ++i)
        offered += piece.size();
    ASSERT_FALSE(stream.offer(piece)) << "the producer is never paused";
    EXPECT_EQ(resumed, 0);

    // The reader takes what waits. Once resumed, the producer offers more and then fails,
    // while the reader is still busy with the first piece after the resumption.
    std::size_t read = 0;
    std::size_t read_when_resumed = 0;
    std::optional<std::string> failure;
    bool ended_as_complete = false;
    // The reader gets one of three things: an error when the producer failed, an empty optional at
    // a regular end, or bytes. The calls run on this thread before deliver_to returns, so the
    // checks below need no waiting.
    stream.deliver_to([&](BodyPiece next) {
        if (!next) {
            failure = next.error().message;
            return;
        }
        if (!*next) {
            ended_as_complete = true;
            return;
        }
        read += (*next)->size();
        // True for one piece only, the first to arrive after the resumption. The reader calls
        // offer and fail from inside its own callback, so the stream has to allow being re-entered
        // while it delivers.
        if (resumed == 1 && read_when_resumed == 0) {
            read_when_resumed = read;
            EXPECT_TRUE(stream.offer(piece));
            stream.fail("connection reset");
        }
    });
    EXPECT_EQ(resumed, 1) << "the reader caught up without resuming the producer";
    // Resuming while pieces are still queued lets the transfer refill the stream before the reader
    // runs dry.
    EXPECT_LT(read_when_resumed, offered) << "resumed only once everything was read";
    // What arrived before the failure is still read, then the failure.
    EXPECT_EQ(failure, "connection reset");
    EXPECT_FALSE(ended_as_complete) << "the stream ended as if complete";
    // The extra 65,536 bytes are the piece offered from inside the callback. It was accepted
    // before the failure, so it must reach the reader ahead of the error.
    EXPECT_EQ(read, offered + piece.size());
}

} // namespace
} // namespace orvane::http
