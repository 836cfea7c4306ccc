/*
 * Tests the parts an update check is built from, with no network and no files: reading a manifest,
 * deciding on it, ranking versions, parsing dates and filling endpoint addresses. Most tests are
 * tables of input and expected outcome, so a new case is usually one more row. The manifest tests
 * chain the reader and the decision through the local check function, which turns each possible
 * outcome into one comparable line of text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "update/endpoint_addresses.hpp"
#include "update/rfc3339_time.hpp"
#include "update/semantic_version.hpp"
#include "update/update_manifest.hpp"
#include "update/update_offer.hpp"

namespace orvane::update {
namespace {

// Shared by the manifest and endpoint tests: it supplies the version to beat, the platform key
// "linux-x86_64" and the values for the address placeholders.
const UpdateIdentity linux_identity{"2.5.2", "linux", "x86_64"};

// The outcome of reading a manifest and deciding on it, as one line: "none", "update
// <version> <url> <signature>" or the error message.
std::string check(const std::string& manifest_text)
{
    // The text is parsed before the reader sees it, so a row must hold valid JSON even when it is
    // meant to be refused as a manifest.
    auto manifest = read_update_manifest(Json::parse(manifest_text));
    if (!manifest)
        return manifest.error().message;
    auto offer = decide_update(std::move(*manifest), linux_identity);
    if (!offer)
        return offer.error().message;
    // The decision has two layers: the outer result says whether it could be made, the inner
    // optional whether there is anything to offer.
    if (!*offer)
        return "none";
    return "update " + (*offer)->manifest.version.to_string() + " " + (*offer)->file.url + " " +
           (*offer)->file.signature;
}

// Writes the form with a platforms object. Passing another platform gives a manifest that is well
// formed but has no entry for the identity above.
std::string static_manifest(const std::string& version, const std::string& platform = "linux-x86_64")
{
    return R"({"version":")" + version + R"(","notes":"n","pub_date":"2026-12-01T10:00:00Z","platforms":{")" +
           platform + R"(":{"url":"https://releases.example/o","signature":"c2ln"}}})";
}

// Covers both manifest forms and the order of the decisions. The version is compared first, so a
// missing platform entry is an error only when the release is newer: 2.5.3 for Windows alone
// fails, while 2.5.2 for Windows alone is simply no update. Numbers are compared as numbers, so
// 2.10.0 beats 2.5.2 although "10" sorts before "5" as text. A pre-release ranks below its
// release, which makes 2.5.2-rc.1 older than the running 2.5.2 and 2.5.3-beta.1 newer.
TEST(UpdateManifest, ReadsBothFormsAndDecidesByVersionPrecedence)
{
    struct Case {
        const char* name;
        std::string manifest;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"newer with a v prefix", static_manifest("v2.5.3"), "update 2.5.3 https://releases.example/o c2ln"},
        {"several v letters", static_manifest("vv2.5.3"), "update 2.5.3 https://releases.example/o c2ln"},
        {"the same version", static_manifest("2.5.2"), "none"},
        {"the same version with build metadata", static_manifest("2.5.2+build.9"), "none"},
        {"a pre-release of the current version", static_manifest("2.5.2-rc.1"), "none"},
        {"a pre-release of the next version", static_manifest("2.5.3-beta.1"),
         "update 2.5.3-beta.1 https://releases.example/o c2ln"},
        {"a higher minor by number, not text", static_manifest("2.10.0"),
         "update 2.10.0 https://releases.example/o c2ln"},
        {"older", static_manifest("2.5.1"), "none"},
        {"no entry for this platform", static_manifest("2.5.3", "windows-x86_64"),
         "the platform `linux-x86_64` was not found in the response `platforms` object"},
        {"no entry for this platform, but nothing newer", static_manifest("2.5.2", "windows-x86_64"), "none"},
        {"the dynamic form", R"({"version":"2.6.0","url":"https://releases.example/d","signature":"ZHlu"})",
         "update 2.6.0 https://releases.example/d ZHlu"},
        {"the version under name", R"({"name":"v2.6.0","url":"https://releases.example/d","signature":"ZHlu"})",
         "update 2.6.0 https://releases.example/d ZHlu"},
        {"dynamic without a signature", R"({"version":"2.6.0","url":"https://releases.example/d"})",
         "the `signature` field was not set on the updater response"},
        {"dynamic without a url", R"({"version":"2.6.0","signature":"ZHlu"})",
         "the `url` field was not set on the updater response"},
        {"pub_date not RFC 3339", R"({"version":"2.6.0","pub_date":"17.12.2026","url":"u","signature":"s"})",
         "invalid value for `pub_date`: expected a four-digit year and \"-\""},
        {"pub_date without an offset", R"({"version":"2.6.0","pub_date":"2026-12-17T06:15:00","url":"u","signature":"s"})",
         "invalid value for `pub_date`: expected \"Z\" or a numeric offset such as \"+01:00\""},
        {"no version", R"({"url":"u","signature":"s"})", "missing field `version`"},
        {"a version that is not semantic", R"({"version":"2.6","url":"u","signature":"s"})",
         "invalid semantic version \"2.6\": expected MAJOR.MINOR.PATCH"},
        {"a platform entry without a signature", R"({"version":"2.6.0","platforms":{"linux-x86_64":{"url":"u"}}})",
         "missing field `signature` in platform `linux-x86_64`"},
        {"not an object", R"(["2.6.0"])", "invalid type for the updater response: expected a JSON object"},
    };
    // A mismatch does not stop the loop, so one run reports every row that differs, by name.
    for (const auto& c : cases)
        EXPECT_EQ(check(c.manifest), c.outcome) << c.name;
}

// The date stays the text that was sent, although the reader also validates it, and raw keeps the
// complete answer, including what the other fields do not cover.
TEST(UpdateManifest, KeepsTheNotesTheDateAndTheWholeAnswer)
{
    const std::string text = static_manifest("2.5.3");
    auto manifest = read_update_manifest(Json::parse(text));
    ASSERT_TRUE(manifest) << manifest.error().message;
    EXPECT_EQ(manifest->notes, "n");
    EXPECT_EQ(manifest->pub_date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(manifest->raw, Json::parse(text));
}

TEST(SemanticVersion, RanksByPrecedence)
{
    // Each ranks below the next (semver.org's own example, then numbers and lengths).
    const std::vector<std::string> ascending = {
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
        "1.0.0-rc.1",  "1.0.0",         "1.0.1",            "1.2.0",      "1.10.0",       "2.0.0",
        "2.5.2",       "2.5.10",        "18446744073709551615.0.0",
    };
    // Compares neighbours only, 14 pairs from the 15 versions, and relies on the list being in
    // ascending order. Writing the bound as i + 1 avoids the wrap-around that size() - 1 would
    // give for an empty list.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        auto lower = SemanticVersion::parse(ascending[i]);
        auto higher = SemanticVersion::parse(ascending[i + 1]);
        ASSERT_TRUE(lower && higher) << ascending[i] << " / " << ascending[i + 1];
        EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
        // Asking the question from both sides catches a comparison that answers the same whichever
        // operand comes first.
        EXPECT_GT(*higher, *lower) << ascending[i + 1] << " > " << ascending[i];
    }
    // Build metadata takes no part in equality, and the leading v is dropped before comparing.
    EXPECT_EQ(*SemanticVersion::parse("v1.0.0+a"), *SemanticVersion::parse("1.0.0+b"));
}

// The parser is strict: a missing or extra part, a leading zero, an empty identifier, surrounding
// blanks and a capital V are all refused. The last text is one above the largest 64-bit unsigned
// number, which the ranking test accepts as a major version, so overflow is an error and does not
// wrap.
TEST(SemanticVersion, RefusesWhatIsNoSemanticVersion)
{
    for (const char* text : {"", "v", "2.5", "2.5.3.1", "02.5.3", "2.05.3", "2.5.x", "2.5.3-", "2.5.3-01",
                             "2.5.3-a..b", "2.5.3+", "2.5.3+a_b", " 2.5.3", "2.5.3 ", "V2.5.3",
                             "18446744073709551616.0.0"})
        EXPECT_FALSE(SemanticVersion::parse(text)) << '"' << text << '"';
}

TEST(Rfc3339Time, ReadsDateTimesWithTheirOffsets)
{
    using namespace std::chrono;
    // Most rows name this same instant in different notations. With an offset the local time is
    // converted to UTC: 13:30 at +01:30 and 07:00 at -05:00 both give 12:00. Fractions are kept to
    // the nanosecond and further digits are cut off, so .1234567891 becomes 123456789 ns.
    const UtcTime noon = sys_days(year(2026) / 12 / 17) + hours(12);
    struct Case {
        const char* text;
        UtcTime expected;
    };
    const Case cases[] = {
        {"2026-12-17T12:00:00Z", noon},
        {"2026-12-17t12:00:00z", noon},
        {"2026-12-17 12:00:00Z", noon},
        {"2026-12-17T13:30:00+01:30", noon},
        {"2026-12-17T07:00:00-05:00", noon},
        {"2026-12-17T12:00:00.250Z", noon + milliseconds(250)},
        {"2026-12-17T12:00:00.1234567891Z", noon + nanoseconds(123456789)},
        {"2024-02-29T00:00:00Z", sys_days(year(2024) / 2 / 29)},
    };
    for (const auto& c : cases) {
        auto read = parse_rfc3339(c.text);
        ASSERT_TRUE(read) << c.text << ": " << read.error().message;
        EXPECT_EQ(*read, c.expected) << c.text;
    }
    // Each text breaks one rule or more, such as missing seconds, a missing offset, a one-digit
    // month, a leap day in a common year, hour 24, a point without digits or an offset without its
    // colon.
    for (const char* text : {"", "2026-12-17", "2026-12-17T12:00Z", "2026-12-17T12:00:00", "2026-2-17T12:00:00Z",
                             "2025-02-29T00:00:00Z", "2026-12-17T24:00:00Z", "2026-12-17T12:00:00.Z",
                             "2026-12-17T12:00:00+0100", "2026-12-17T12:00:00Z ", "Thu, 17 Dec 2026 12:00:00 GMT"})
        EXPECT_FALSE(parse_rfc3339(text)) << '"' << text << '"';
}

TEST(EndpointAddresses, FillsThePlaceholdersInPlainAndPercentEncodedForm)
{
    struct Case {
        const char* endpoint;
        const char* address;
    };
    // Both spellings of the braces are replaced, with the hex digits in either case, and a
    // placeholder may occur repeatedly. Names are matched exactly: an unknown one or TARGET in
    // capitals stays in the address unchanged.
    const Case cases[] = {
        {"https://u.example/tarnwell-orvane-desktop/update.json", "https://u.example/tarnwell-orvane-desktop/update.json"},
        {"https://u.example/{{target}}/{{arch}}/{{current_version}}", "https://u.example/linux/x86_64/2.5.2"},
        {"https://u.example/%7B%7Btarget%7D%7D-%7b%7barch%7d%7d?v=%7B%7Bcurrent_version%7D%7D",
         "https://u.example/linux-x86_64?v=2.5.2"},
        {"https://u.example/{{target}}{{target}}", "https://u.example/linuxlinux"},
        {"https://u.example/{{unknown}}/%7B%7BTARGET%7D%7D", "https://u.example/{{unknown}}/%7B%7BTARGET%7D%7D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fill_placeholders(c.endpoint, linux_identity), c.address) << c.endpoint;
}

TEST(EndpointAddresses, NeedsAtLeastOneHttpsEndpoint)
{
    EXPECT_EQ(endpoint_addresses({}, linux_identity).error().message, "Updater does not have any endpoints set.");
    EXPECT_FALSE(endpoint_addresses({"http://u.example/update.json"}, linux_identity));
    // One address that is not https makes the whole list fail, even next to a valid one; it is not
    // skipped.
    EXPECT_FALSE(endpoint_addresses({"https://u.example/a.json", "file:///tmp/update.json"}, linux_identity));
    auto addresses = endpoint_addresses({"https://u.example/{{arch}}.json"}, linux_identity);
    ASSERT_TRUE(addresses);
    EXPECT_EQ(*addresses, std::vector<std::string>{"https://u.example/x86_64.json"});
}

} // namespace
} // namespace orvane::update
