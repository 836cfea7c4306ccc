/*
 * Checks the two rules that keep the bridge to the program's own documents. A DocumentGate hands
 * its secret to the first own document that asks, admits calls carrying that secret, and starts
 * over when renew is called for a new document. may_load_in_frame separately decides by address
 * what a frame may show.
 */
#include <gtest/gtest.h>

#include <string>

#include "bridge/document_gate.hpp"
#include "bridge/frame_rule.hpp"

namespace orvane::bridge {
namespace {

constexpr const char* origin = "tarnwell://localhost";

TEST(DocumentGate, TheDocumentsBridgeGetsTheSecretOnceAndItsCallsPass)
{
    auto gate = DocumentGate::create(origin).value();
    auto secret = gate.introduce("tarnwell://localhost/12/alarm");
    ASSERT_TRUE(secret) << secret.error().message;
    EXPECT_EQ(secret->size(), 64u);
    EXPECT_TRUE(gate.admit(*secret));
    EXPECT_TRUE(gate.admit(*secret)) << "every call of the document carries the same secret";

    // Whoever asks second (a frame, a script of the page) learns nothing.
    auto again = gate.introduce("tarnwell://localhost/12/alarm");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "this document's bridge has already been set up");
    EXPECT_TRUE(gate.admit(*secret)) << "the document keeps its secret";
}

TEST(DocumentGate, RefusesCallsWithoutTheSecret)
{
    auto gate = DocumentGate::create(origin).value();
    auto secret = gate.introduce("tarnwell://localhost/");
    ASSERT_TRUE(secret);
    // Altering just the last character keeps the length at 64, so this candidate can be refused
    // for its content alone.
    std::string changed = *secret;
    changed.back() = changed.back() == '0' ? '1' : '0';
    // One candidate is a character short and two are one too long. The appended NUL would go
    // unnoticed in a comparison that stops at the first zero byte.
    for (const std::string& candidate :
         {std::string(), std::string("secret"), changed, secret->substr(0, 63), *secret + "0", std::string(64, '0'),
          std::string(*secret).append(1, '\0')}) {
        auto admitted = gate.admit(candidate);
        ASSERT_FALSE(admitted) << candidate;
        EXPECT_EQ(admitted.error().message, "the caller is not the program's own document");
    }
}

TEST(DocumentGate, NothingPassesBeforeTheDocumentsBridgeAskedNorForAForeignDocument)
{
    auto gate = DocumentGate::create(origin).value();
    EXPECT_FALSE(gate.admit(std::string(64, '0')));
    EXPECT_FALSE(gate.admit(""));
    // The origin must be followed by a slash. Without that rule a longer host that merely begins
    // with "localhost" would match as a prefix; the bare origin is refused by the same rule.
    for (const char* url : {"https://evil.example/", "tarnwell://localhost.evil.example/", "about:blank",
                            "data:text/html,x", "", "tarnwell://localhost"}) {
        auto secret = gate.introduce(url);
        ASSERT_FALSE(secret) << url;
        EXPECT_EQ(secret.error().message, "the bridge serves only the program's own documents");
    }
    EXPECT_TRUE(gate.introduce("tarnwell://localhost/")) << "refusing foreign pages does not use up the document's turn";
}

TEST(DocumentGate, ANewDocumentGetsANewSecretAndTheOldOneStopsWorking)
{
    auto gate = DocumentGate::create(origin).value();
    auto first = gate.introduce("tarnwell://localhost/");
    ASSERT_TRUE(first);
    // The old secret ends here, before the next document has asked for one. Renewing also reopens
    // the gate's single turn, without which the second introduce would be refused.
    gate.renew();
    EXPECT_FALSE(gate.admit(*first)) << "a replaced document's calls are refused";
    auto second = gate.introduce("tarnwell://localhost/1/dashboard");
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(gate.admit(*first));
    EXPECT_TRUE(gate.admit(*second));
}

TEST(DocumentGate, TwoViewsNeverShareASecret)
{
    auto one = DocumentGate::create(origin).value();
    auto other = DocumentGate::create(origin).value();
    auto first = one.introduce("tarnwell://localhost/");
    auto second = other.introduce("tarnwell://localhost/");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // Each gate admits its own secret alone, so one view's secret is of no use in another view.
    EXPECT_FALSE(other.admit(*first));
}

TEST(FrameRule, OnlyDocumentsWithoutAForeignOriginMayLoadInAFrame)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    // A blob address is judged by the origin written after "blob:", so the same scheme appears
    // with both results. Data addresses pass in either letter case, and an own address again needs
    // the slash after the host. Loopback hosts get no exception, and neither does the deep link
    // scheme.
    const Case cases[] = {
        {"tarnwell://localhost/", true},
        {"tarnwell://localhost/12/alarm?x=1", true},
        {"about:blank", true},
        {"about:srcdoc", true},
        {"data:text/html,<script>1</script>", true},
        {"DATA:text/html,x", true},
        {"blob:tarnwell://localhost/5f0c1f9e-8d2a-4f7e-9d1a-1c2b3d4e5f60", true},
        {"https://localhost:8443/", false},
        {"http://127.0.0.1:8080/frame.html", false},
        {"tarnwell://localhost.evil.example/", false},
        {"tarnwell://other/", false},
        {"tarnwell://localhost", false},
        {"blob:https://evil.example/5f0c1f9e", false},
        {"file:///etc/passwd", false},
        {"tarnwell-orvane://1/dashboard", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(may_load_in_frame(url, origin), allowed) << url;
}

} // namespace
} // namespace orvane::bridge
