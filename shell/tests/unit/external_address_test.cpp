/*
 * The tests pin down two functions over address strings: one decides which addresses may go to the
 * system's default handler and in what form, the other shortens an address for the log. Both work
 * on text alone, so each test is a table of input and expected result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/external_address.hpp"

namespace orvane {
namespace {

TEST(AddressForDefaultHandler, HandsOverWebMailAndTelephoneAddressesOnly)
{
    struct Case {
        std::string url;
        std::optional<std::string> handed_over;
    };
    // Attachment parameters are found after percent-decoding and in any letter case, so "%61ttach"
    // counts as "attach". The remaining parameters keep their order, and the "?" goes too once
    // none is left.
    const Case cases[] = {
        {"https://example.org/a?b=c#d", "https://example.org/a?b=c#d"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        {"tel:+49301234", "tel:+49301234"},
        {"mailto:leitstelle@example.org?subject=Einsatz", "mailto:leitstelle@example.org?subject=Einsatz"},
        // A mail program attaches a file of the user's when asked: never through the program.
        {"mailto:a@example.org?attach=/home/user/.ssh/id_ed25519", "mailto:a@example.org"},
        {"mailto:a@example.org?subject=x&ATTACHMENT=~/.config/x&body=y", "mailto:a@example.org?subject=x&body=y"},
        {"mailto:a@example.org?Attach=a&attach=b", "mailto:a@example.org"},
        {"mailto:a@example.org?%61ttach=/etc/passwd&cc=b@example.org", "mailto:a@example.org?cc=b@example.org"},
        // The scope names its schemes in lower case, as the page's URL parser writes them.
        {"MAILTO:a@example.org?attachment=x", std::nullopt},
        // Names that only begin like one stay.
        {"mailto:a@example.org?attachments=x&attach_note=y", "mailto:a@example.org?attachments=x&attach_note=y"},
        {"file:///etc/passwd", std::nullopt},
        {"tarnwell://localhost/12/alarm", std::nullopt},
        {"tarnwell-orvane://logout", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"data:text/html,<b>x</b>", std::nullopt},
        {"https://exa mple.org/", std::nullopt},
        {"/relative/path", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, handed_over] : cases)
        EXPECT_EQ(address_for_default_handler(url), handed_over) << url;
}

TEST(LoggableAddress, KeepsWhereAnAddressLeadsAndDropsWhatItCarries)
{
    struct Case {
        std::string url;
        std::string logged;
    };
    // A dropped query leaves "?…" behind, so the log still shows that there was one, while a
    // fragment vanishes without a mark. Text that cannot be parsed is replaced by a fixed phrase,
    // because echoing it would log the "token=x" inside it.
    const Case cases[] = {
        {"https://localhost:8443/sso/auth?client_id=orvane&state=s3cr3t&code_challenge=abc",
         "https://localhost:8443/sso/auth?…"},
        {"https://sso.example/connect/logout?id_token_hint=eyJ.x.y&state=z", "https://sso.example/connect/logout?…"},
        {"tarnwell://localhost/callback?code=c0de&state=s3cr3t", "tarnwell://localhost/callback?…"},
        {"tarnwell://localhost/12/alarm#access_token=t0ken", "tarnwell://localhost/12/alarm"},
        {"https://example.org/plain", "https://example.org/plain"},
        {"not an address?token=x", "an address that cannot be read"},
    };
    for (const auto& [url, logged] : cases)
        EXPECT_EQ(loggable_address(url), logged) << url;
}

} // namespace
} // namespace orvane
