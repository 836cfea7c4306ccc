#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "support/fakes.hpp"
#include "support/temp_folder.hpp"
#include "system/os_info_service.hpp"
#include "system/process_service.hpp"
#include "system/url_opener_service.hpp"
#include "core/url_scope.hpp"

namespace orvane {
namespace {

// Does not run a main loop, so it suits commands that answer before the bridge call returns; an
// empty optional means no answer came in that time.
std::optional<bridge::Answer> call(testing::TestHost& host, std::string command, Json args = Json::object())
{
    std::optional<bridge::Answer> result;
    host.bridge().call({std::move(command), std::move(args), "tarnwell://localhost/"},
                       std::make_shared<testing::FakePage>(), [&](bridge::Answer answer) { result = std::move(answer); });
    return result;
}

// Calls the opener and lets the desktop report a started program.
std::optional<bridge::Answer> call_and_launch(testing::TestHost& host, const std::string& url)
{
    std::optional<bridge::Answer> result;
    host.bridge().call({"opener:open_url", {{"url", url}}, "tarnwell://localhost/"}, std::make_shared<testing::FakePage>(),
                       [&](bridge::Answer answer) { result = std::move(answer); });
    // An empty result stands for success; without this step an accepted address would get no
    // answer.
    host.finish_launches({});
    return result;
}

TEST(UrlScope, MatchesWholeAddressesAgainstAllowedAndDeniedPatterns)
{
    UrlScope https_only({"https://*"});
    EXPECT_TRUE(https_only.allows("https://localhost:8443/api/v1/user"));
    // The pattern covers the scheme as well, so http does not slip through on the host name alone.
    EXPECT_FALSE(https_only.allows("http://localhost:8443/"));
    EXPECT_FALSE(https_only.allows("HTTPS://example.org/")); // patterns compare as written
    EXPECT_EQ(https_only.protocols(), "https");

    UrlScope with_denied({"https://*"}, {"https://*.internal/*"});
    EXPECT_TRUE(with_denied.allows("https://app.example.org/x"));
    // This address matches both lists, and the denied pattern wins.
    EXPECT_FALSE(with_denied.allows("https://db.internal/x"));

    EXPECT_TRUE(is_well_formed_url("https://example.org/a?b=c"));
    EXPECT_FALSE(is_well_formed_url("https://exa mple.org/"));
    EXPECT_FALSE(is_well_formed_url("https://example.org/\n"));
    EXPECT_FALSE(is_well_formed_url("relative/path"));
}

TEST(UrlOpener, OpensOnlyWebMailAndPhoneAddresses)
{
    testing::TestHost host;
    UrlOpenerService service;
    ASSERT_TRUE(service.start(host));
    ASSERT_EQ(host.scripts.size(), 1U) << "the link-click script";

    for (std::string url : {"https://example.org/hilfe", "http://example.org/", "mailto:leitstelle@example.org",
                            "tel:+49301234567"}) {
        auto got = call_and_launch(host, url);
        ASSERT_TRUE(got && *got) << url;
    }
    EXPECT_EQ(host.opened.size(), 4U);

    // The mail program gets the mail, never a file of the user's to attach.
    auto mail = call_and_launch(host, "mailto:leitstelle@example.org?subject=Lage&attach=/home/user/.ssh/id_ed25519");
    ASSERT_TRUE(mail && *mail);
    ASSERT_EQ(host.opened.size(), 5U);
    EXPECT_EQ(host.opened.back(), "mailto:leitstelle@example.org?subject=Lage");

    for (std::string url : {"file:///etc/passwd", "javascript:alert(1)", "ssh://host", "https://a b", ""}) {
        auto got = call(host, "opener:open_url", {{"url", url}});
        ASSERT_TRUE(got && !*got) << url;
        EXPECT_EQ(got->error().message, "Not allowed to open url " + url);
    }
    auto named = call(host, "opener:open_url", {{"url", "https://example.org/"}, {"with", "/bin/sh"}});
    ASSERT_TRUE(named && !*named);
    EXPECT_EQ(named->error().message, "opening with a named program is not supported");
    EXPECT_EQ(host.opened.size(), 5U);
}

TEST(UrlOpener, AnswersWithTheOutcomeOfTheLaunch)
{
    struct Case {
        const char* what;
        Result<void> launch;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"a started browser", {}, std::nullopt},
        {"no browser for the scheme", fail(ErrorKind::platform, "Operation not supported"), "Operation not supported"},
        {"a browser that fails to start", fail(ErrorKind::platform, "Failed to execute child process"),
         "Failed to execute child process"},
    };
    for (const auto& [what, launch, refusal] : cases) {
        testing::TestHost host;
        UrlOpenerService service;
        ASSERT_TRUE(service.start(host));
        // Shared with the callback, which the host keeps until the launch ends, so the place for
        // the answer exists as long as the callback does.
        auto answer = std::make_shared<std::optional<bridge::Answer>>();
        host.bridge().call({"opener:open_url", {{"url", "https://localhost:8443/connect/authorize?state=s"}},
                            "tarnwell://localhost/login"},
                           std::make_shared<testing::FakePage>(), [answer](bridge::Answer got) { *answer = std::move(got); });
        // An early success would hide a browser that fails to start a moment later.
        EXPECT_FALSE(*answer) << what << ": answered before the launch's outcome was known";
        ASSERT_EQ(host.pending_launches.size(), 1U) << what;

        host.finish_launches(launch);
        ASSERT_TRUE(*answer) << what;
        if (refusal)
            EXPECT_EQ((*answer)->error().message, *refusal) << what;
        else
            EXPECT_TRUE(**answer) << what;
    }
}

// Calls an operation that answers from the workers: runs the main loop until it has answered,
// for at most 5 s, finishing the desktop's launches with `launch` as they come.
std::optional<bridge::Answer> call_from_workers(testing::TestHost& host, std::string command, Json args,
                                                const Result<void>& launch = {})
{
    auto result = std::make_shared<std::optional<bridge::Answer>>();
    host.bridge().call({std::move(command), std::move(args), "tarnwell://localhost/"},
                       std::make_shared<testing::FakePage>(), [result](bridge::Answer answer) { *result = std::move(answer); });
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !*result && std::chrono::steady_clock::now() < deadline;) {
        host.main_loop_.run_all();
        host.finish_launches(launch);
        if (!*result)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return *result;
}

TEST(UrlOpener, RevealsOnlyAnExistingItemNamedByAnAbsolutePath)
{
    testing::TempFolder folder;
    testing::write_text(folder / "Bericht über den Einsatz.txt", "Einsatz");
    std::filesystem::create_directory(folder / "sub");
    const std::string missing = (folder / "gibt es nicht.txt").string();
    struct Case {
        std::string path;
        std::optional<std::string> refusal; // none: shown
        std::filesystem::path shown = {};
    };
    const Case cases[] = {
        {(folder / "Bericht über den Einsatz.txt").string(), std::nullopt, folder / "Bericht über den Einsatz.txt"},
        {folder.path().string(), std::nullopt, folder.path()},
        {(folder / "sub/../Bericht über den Einsatz.txt").string(), std::nullopt, folder / "Bericht über den Einsatz.txt"},
        {"Downloads/bericht.txt", "reveal_item_in_dir needs an absolute path, not \"Downloads/bericht.txt\""},
        {"", "reveal_item_in_dir needs an absolute path, not \"\""},
        {missing, Json(missing).dump() + " does not exist"},
        {std::string("/etc/passwd\0.txt", 16), "reveal_item_in_dir needs an absolute path, not \"/etc/passwd\\u0000.txt\""},
    };
    for (const auto& [path, refusal, shown] : cases) {
        SCOPED_TRACE(path);
        testing::TestHost host;
        UrlOpenerService service;
        ASSERT_TRUE(service.start(host));
        auto answer = call_from_workers(host, "opener:reveal_item_in_dir", {{"path", path}});
        ASSERT_TRUE(answer);
        if (refusal) {
            ASSERT_FALSE(*answer);
            EXPECT_EQ(answer->error().message, *refusal);
            EXPECT_TRUE(host.shown.empty()) << "nothing reached the desktop";
        } else {
            EXPECT_TRUE(*answer) << answer->error().message;
            EXPECT_EQ(host.shown, std::vector<std::filesystem::path>{shown});
        }
    }
}

TEST(UrlOpener, PassesOnWhyTheDesktopCouldNotRevealAnItem)
{
    testing::TempFolder folder;
    testing::TestHost host;
    UrlOpenerService service;
    ASSERT_TRUE(service.start(host));
    auto answer = call_from_workers(host, "opener:reveal_item_in_dir", {{"path", folder.path().string()}},
                                    fail(ErrorKind::platform, "no program handles this address"));
    ASSERT_TRUE(answer && !*answer);
    EXPECT_EQ(answer->error().message, "no program handles this address");
}

TEST(OsInfo, PutsReadOnlyValuesOnThePageAndAnswersTheQueries)
{
    testing::TestHost host;
    OsValues values{"\n", "linux", "linux", "unix", "6.1.0", "x86_64", "", "de-DE"};
    OsInfoService service(values);
    ASSERT_TRUE(service.start(host));
    ASSERT_EQ(host.scripts.size(), 1U);
    EXPECT_NE(host.scripts[0].find("\"type\":\"linux\""), std::string::npos);
    EXPECT_NE(host.scripts[0].find("writable: false"), std::string::npos);
    // The host name is kept from the page in both ways: it is missing from the script, and the
    // query for it below is refused.
    EXPECT_EQ(host.scripts[0].find("hostname"), std::string::npos);

    // The first star unwraps the optional, the second the result, which leaves the JSON value.
    EXPECT_EQ(std::get<Json>(**call(host, "os:os_type")), "linux");
    EXPECT_EQ(std::get<Json>(**call(host, "os:locale")), "de-DE");
    EXPECT_FALSE(*call(host, "os:hostname")) << "not granted";

    // The encoding after the dot and the modifier after the @ are cut off, and the underscore
    // becomes a hyphen.
    EXPECT_EQ(bcp47_from_posix_locale("de_DE.UTF-8"), "de-DE");
    EXPECT_EQ(bcp47_from_posix_locale("en_US@euro"), "en-US");
    EXPECT_EQ(bcp47_from_posix_locale("C.UTF-8"), "");
}

TEST(ProcessControl, RestartIsAllowedAndExitIsNot)
{
    testing::TestHost host;
    ProcessService service;
    ASSERT_TRUE(service.start(host));
    ASSERT_TRUE(*call(host, "process:restart"));
    // The fake host just counts the request, so the test process itself keeps running.
    EXPECT_EQ(host.restarts, 1);
    auto exit = call(host, "process:exit");
    ASSERT_TRUE(exit && !*exit);
    // The refusal names both the command and the window.
    EXPECT_EQ(exit->error().message, "process:exit not allowed on window main");
}

} // namespace
} // namespace orvane
