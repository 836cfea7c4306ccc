/*
 * Checks what becomes of an address that a page wants to open: it loads in the window, goes to the
 * desktop or is dropped. Each test gives expect_decisions a table of addresses and a lambda around
 * one of two functions, decide_navigation for the window itself and decide_new_window for a new
 * one. The verdict and the address handed over are compared separately, because the latter can
 * differ from the address asked for.
 */
#include <gtest/gtest.h>

#include <string>

#include "bridge/navigation_rule.hpp"

namespace orvane::bridge {
namespace {

// It has no slash at the end, so an address that merely begins with this text may still belong to
// another host.
constexpr std::string_view origin = "tarnwell://localhost";

struct Case {
    std::string url;
    NavigationVerdict verdict;
    // Left out for load and drop, which then requires the decision's address to be empty.
    std::string handed_over = {};
};

void expect_decisions(const std::vector<Case>& cases, auto decide)
{
    for (const auto& [url, verdict, handed_over] : cases) {
        // The rule comes in as a callable because the two functions take different parameters:
        // only decide_navigation needs the origin.
        const NavigationDecision decision = decide(url);
        EXPECT_EQ(decision.verdict, verdict) << url;
        EXPECT_EQ(decision.address, handed_over) << url;
    }
}

TEST(NavigationRule, TheWindowShowsOnlyTheProgramsDocumentsAndHandsTheRestToTheDesktop)
{
    expect_decisions(
        {
            // The program's own documents, as the router and a reload reach them.
            {"tarnwell://localhost/", NavigationVerdict::load},
            {"tarnwell://localhost/12/alarm", NavigationVerdict::load},
            {"tarnwell://localhost/callback?code=x&state=y", NavigationVerdict::load},
            // What a frame of the page may show without a request.
            {"about:blank", NavigationVerdict::load},
            {"about:srcdoc", NavigationVerdict::load},
            {"blob:tarnwell://localhost/5d1c", NavigationVerdict::load},
            // A link, location.href or a redirect to the web: the browser shows it.
            {"https://example.org/help", NavigationVerdict::hand_over, "https://example.org/help"},
            {"http://127.0.0.1:9/", NavigationVerdict::hand_over, "http://127.0.0.1:9/"},
            {"https://localhost:8443/sso/auth?state=s", NavigationVerdict::hand_over,
             "https://localhost:8443/sso/auth?state=s"},
            {"mailto:a@example.org?attach=/etc/passwd&subject=x", NavigationVerdict::hand_over,
             "mailto:a@example.org?subject=x"},
            {"tel:112", NavigationVerdict::hand_over, "tel:112"},
            // Look-alikes of the program's origin are foreign.
            {"tarnwell://localhost.example.org/", NavigationVerdict::drop},
            {"tarnwell://evil/", NavigationVerdict::drop},
            {"blob:https://example.org/5d1c", NavigationVerdict::drop},
            // Nothing else leaves the program or replaces its page.
            {"file:///etc/passwd", NavigationVerdict::drop},
            {"tarnwell-orvane://logout", NavigationVerdict::drop},
            {"javascript:alert(1)", NavigationVerdict::drop},
            {"ftp://example.org/", NavigationVerdict::drop},
            {"", NavigationVerdict::drop},
        },
        [](const std::string& url) { return decide_navigation(url, origin); });
}

TEST(NavigationRule, ANewWindowNeverOpensInTheProgram)
{
    // The program's own document and about:blank load in the window but are dropped here. In the
    // mailto case `Attachment` is the only parameter, so its question mark goes too; the capital
    // letter shows that the name is matched without regard to case.
    expect_decisions(
        {
            {"https://www.openstreetmap.org/copyright", NavigationVerdict::hand_over,
             "https://www.openstreetmap.org/copyright"},
            {"mailto:a@example.org?Attachment=x", NavigationVerdict::hand_over, "mailto:a@example.org"},
            {"tarnwell://localhost/12/alarm", NavigationVerdict::drop},
            {"about:blank", NavigationVerdict::drop},
            {"", NavigationVerdict::drop},
            {"file:///etc/passwd", NavigationVerdict::drop},
        },
        [](const std::string& url) { return decide_new_window(url); });
}

} // namespace
} // namespace orvane::bridge
