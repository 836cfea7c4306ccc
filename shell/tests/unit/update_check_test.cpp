/*
 * Runs the update check through the curl transport against a local HTTPS server, testing both what
 * it answers and what it sends. The suite shares one temporary folder and one server; manifests
 * written below the folder's files directory are fetched under /files/. The table test passes
 * lists of endpoints through check and compares each outcome with an Expected value. The header
 * test skips the check, hands one request straight to the transport and reads the server's echo of
 * it from a collecting sink.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "support/https_test_server.hpp"
#include "support/loopback_listener.hpp"
#include "support/temp_folder.hpp"
#include "update/update_check.hpp"
#include "updater/curl_update_transport.hpp"

namespace orvane::update {
namespace {

namespace fs = std::filesystem;

// The running version that the published manifests are measured against: 2.5.3 is newer, 2.5.2 the
// same and 2.5.1 older. The system and architecture together select the "linux-x86_64" entry.
const UpdateIdentity identity{"2.5.2", "linux", "x86_64"};

// Builds the form with a platforms object, holding just the entry that matches the identity above.
// The tests compare only the version, so the release address and the signature are filler.
std::string manifest(std::string_view version)
{
    return Json{{"version", version},
                {"platforms",
                 {{"linux-x86_64", {{"url", "https://127.0.0.1/files/release"}, {"signature", "c2lnbmF0dXJl"}}}}}}
        .dump();
}

class UpdateCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder has to exist first, because the server is built on its path; the teardown
        // deletes them in the opposite order.
        folder_ = new testing::TempFolder();
        server_ = new testing::TestServer(folder_->path());
        const std::pair<const char*, std::string> published[] = {
            {"newer.json", manifest("v2.5.3")},
            {"same.json", manifest("2.5.2")},
            {"older.json", manifest("2.5.1")},
            {"not-json.json", "<html>maintenance</html>"},
            // The dynamic form without a signature does not read as a manifest.
            {"unsigned.json", R"({"version": "2.5.3", "url": "https://127.0.0.1/files/release"})"},
        };
        for (const auto& [name, text] : published)
            testing::write_text(folder_->path() / "files" / name, text);
    }

    static void TearDownTestSuite()
    {
        delete server_;
        delete folder_;
    }

    // A fatal failure in SetUp keeps the test body from running, so a server that is down gives
    // one clear reason instead of a row of connection errors.
    void SetUp() override { ASSERT_TRUE(server_->running()) << "the HTTPS test server did not start"; }

    static std::string url(std::string_view path) { return server_->url(path); }

    static Result<std::optional<UpdateOffer>> check(const std::vector<std::string>& endpoints)
    {
        updater::CurlUpdateTransport transport(http::TlsTrust{.ca_file = server_->authority().string(), .ca_dir = {}},
                                               std::chrono::seconds(10));
        return check_for_update(endpoints, identity, CheckOptions{}, transport);
    }

    static inline testing::TempFolder* folder_ = nullptr;
    static inline testing::TestServer* server_ = nullptr;
};

// What a check answers: an update to a version, no update, or an error text.
struct Expected {
    // The helpers below set at most one of the two fields. With both empty, the value means a
    // successful check that found no update.
    std::optional<std::string> version;
    std::optional<std::string> error;
};

const Expected no_update{};
Expected update_to(std::string version) { return {std::move(version), std::nullopt}; }
Expected failure(std::string text) { return {std::nullopt, std::move(text)}; }

// The rows show which answers end the walk through the endpoints. No content means no update and a
// body that is not JSON is an error, even though a good manifest follows in both rows. An error
// status, a refused connection and an unreadable manifest move on to the next endpoint. If none
// delivers, the error from reading a manifest wins over a later error status, as the row with
// unsigned.json and /status/404 shows.
TEST_F(UpdateCheck, AsksTheEndpointsInOrderAndDecidesOnTheFirstManifestThatReads)
{
    // Stands in for a plain http endpoint and for the target of a redirect, and notes whether it
    // was contacted. The http endpoint is listed second, behind a usable manifest, and the check
    // must still fail, so one bad address spoils the whole list.
    testing::LoopbackListener plain;
    const struct {
        const char* name;
        std::vector<std::string> endpoints;
        Expected expected;
    } cases[] = {
        {"a newer version", {url("/files/newer.json")}, update_to("2.5.3")},
        {"the same version", {url("/files/same.json")}, no_update},
        {"no content", {url("/no-content"), url("/files/newer.json")}, no_update},
        {"an error status, then a manifest", {url("/status/500"), url("/files/newer.json")}, update_to("2.5.3")},
        {"nobody listening, then a manifest", {"https://127.0.0.1:1/update.json", url("/files/newer.json")},
         update_to("2.5.3")},
        {"an unreadable manifest, then a good one", {url("/files/unsigned.json"), url("/files/newer.json")},
         update_to("2.5.3")},
        {"an unreadable manifest, then an error status", {url("/files/unsigned.json"), url("/status/404")},
         failure("the `signature` field was not set on the updater response")},
        {"a body that is not JSON", {url("/files/not-json.json"), url("/files/newer.json")},
         failure("invalid JSON")},
        {"only error statuses", {url("/status/404"), url("/status/503")},
         failure("Could not fetch a valid release JSON from the remote")},
        {"no endpoint", {}, failure("Updater does not have any endpoints set.")},
        {"an http endpoint", {url("/files/newer.json"), plain.http_url("/update.json")}, failure("not an https address")},
        {"a redirect to http", {url("/redirect?to=" + plain.http_url("/update.json"))},
         failure("Could not fetch a valid release JSON from the remote")},
        {"an older version", {url("/files/older.json")}, no_update},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto checked = check(c.endpoints);
        // Errors are matched by a part of their text, so wording around it may change. A failed
        // result holds no offer, hence the early continue.
        if (c.expected.error) {
            ASSERT_FALSE(checked);
            EXPECT_NE(checked.error().message.find(*c.expected.error), std::string::npos) << checked.error().message;
            continue;
        }
        ASSERT_TRUE(checked) << checked.error().message;
        ASSERT_EQ(checked->has_value(), c.expected.version.has_value());
        if (c.expected.version) {
            EXPECT_EQ((*checked)->manifest.version.to_string(), *c.expected.version);
        }
    }
    EXPECT_FALSE(plain.was_contacted()) << "a request went out over plain http";
}

// The request on the wire, as the test server echoes it back.
class CollectingSink final : public UpdateResponseSink {
public:
    bool on_head(const UpdateResponseHead& head) override
    {
        status = head.status;
        return true;
    }
    bool on_body(std::string_view piece) override
    {
        body.append(piece);
        return true;
    }
    long status = 0;
    std::string body;
};

TEST_F(UpdateCheck, SendsTheAcceptHeaderAndNamesTheUpdaterAsUserAgent)
{
    updater::CurlUpdateTransport transport(http::TlsTrust{.ca_file = server_->authority().string(), .ca_dir = {}},
                                           std::chrono::seconds(10));
    CollectingSink sink;
    UpdateRequest request{url("/echo"), "application/json", updater_user_agent("2.5.2"), {{"X-Channel", "beta"}}, {}};
    ASSERT_TRUE(transport.get(request, sink));
    ASSERT_EQ(sink.status, 200);
    const Json echo = Json::parse(sink.body);
    // Looking up a header that was not sent yields an empty string, so a missing header shows up
    // as a failed comparison. Names are matched with their exact case.
    std::map<std::string, std::string> headers;
    for (const auto& header : echo["headers"])
        headers[header[0].get<std::string>()] = header[1].get<std::string>();
    EXPECT_EQ(echo["method"], "GET");
    EXPECT_EQ(headers["Accept"], "application/json");
    EXPECT_EQ(headers["User-Agent"], "orvane-updater/2.5.2");
    EXPECT_EQ(headers["X-Channel"], "beta");
}

} // namespace
} // namespace orvane::update
