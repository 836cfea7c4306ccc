/*
 * Checks that an update is accepted only with a minisign signature from the release key whose
 * trusted comment names the offered release. Keys and signatures go in as base64 of their whole
 * files, the form the configuration and the manifest use. Ready-made fixtures cover damaged files,
 * foreign keys and malformed texts; where the minisign tool can be run, a throwaway key pair signs
 * one file under many trusted comments. verify_release_signature looks at file and claim together,
 * verify_release_claim at the claim alone, and the tests expect both to agree about the comment.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_folder.hpp"
#include "update/release_signature.hpp"

namespace orvane::update {
namespace {

// Signed by the minisign tool itself (tests/fixtures/update/make_fixtures.sh).
std::string fixture(const std::string& name)
{
    // ORVANE_UPDATE_FIXTURES is a string literal set by the build; the std::string around it makes
    // the concatenation work.
    auto text = testing::read_text(std::string(ORVANE_UPDATE_FIXTURES) + "/" + name);
    if (!text)
        throw std::runtime_error("missing fixture " + name);
    return *text;
}

// As the configuration holds a key and a manifest a signature: the whole file in base64.
std::string base64(const std::string& bytes)
{
    // The length macro counts the terminating zero that libsodium writes. For the 5 bytes of
    // "hello" it gives 9: 8 characters and the zero, which is dropped below.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.pop_back(); // the terminating zero
    return text;
}

std::string with_crlf_line_ends(const std::string& text)
{
    // Builds a new string, since each "\n" grows to two characters. Text that already had CRLF
    // would end up with "\r\r\n".
    std::string converted;
    for (char c : text)
        converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // One more line end is added after the last line: "a\n" becomes "a\r\n\r\n". The accepted case
    // therefore also covers an empty line at the end of the key and signature files.
    return converted + "\r\n";
}

// Flips the lowest bit of the middle byte and keeps the length, in contrast to the truncated case.
// The input must not be empty.
std::string with_one_byte_changed(std::string bytes)
{
    bytes[bytes.size() / 2] ^= 0x01;
    return bytes;
}

// The version is dereferenced without a check, so callers must pass one that parses. A leading "v"
// is allowed, as the address test below shows.
ReleaseClaim claim_of(std::string_view version, std::string_view url)
{
    return ReleaseClaim::of("tarnwell-orvane", *SemanticVersion::parse(version), url);
}

// The release the fixtures are signed for: "tarnwell-orvane 2.5.3 release.bin".
const ReleaseClaim fixture_claim = claim_of("2.5.3", "https://releases.example/2.5.3/release.bin");

// The two signature forms differ in what is signed: the prehashed one covers a BLAKE2b hash of the
// file, the legacy one the file itself. Both are tried with the intact and with the changed file,
// since each takes its own way through the verification.
TEST(ReleaseSignature, AcceptsOnlyTheUnchangedFileSignedWithTheReleaseKey)
{
    const std::string release = fixture("release.bin");
    const std::string release_key = base64(fixture("release.pub"));
    struct Case {
        const char* name;
        std::string bytes;
        std::string key;
        std::string signature;
        std::string refusal; // the start of the error message; empty for accepted
    };
    // The refusals also fix which fault is reported. A signature by another key is called that and
    // not a mismatch with the file, and an altered trusted comment is blamed on the global
    // signature although the file itself still matches. Text that is not base64 and base64 of
    // something other than a signature file get different messages.
    const Case cases[] = {
        {"prehashed form", release, release_key, base64(fixture("release.bin.minisig")), ""},
        {"legacy form", release, release_key, base64(fixture("release.bin.legacy.minisig")), ""},
        {"files with CRLF line ends", release, base64(with_crlf_line_ends(fixture("release.pub"))),
         base64(with_crlf_line_ends(fixture("release.bin.minisig"))), ""},
        {"one byte changed, prehashed", with_one_byte_changed(release), release_key,
         base64(fixture("release.bin.minisig")), "the signature does not match the downloaded file"},
        {"one byte changed, legacy", with_one_byte_changed(release), release_key,
         base64(fixture("release.bin.legacy.minisig")), "the signature does not match the downloaded file"},
        {"truncated", release.substr(0, release.size() - 1), release_key, base64(fixture("release.bin.minisig")),
         "the signature does not match the downloaded file"},
        {"signed with another key", release, release_key, base64(fixture("release.bin.other-key.minisig")),
         "the signature was made with another key"},
        {"checked against another key", release, base64(fixture("other.pub")), base64(fixture("release.bin.minisig")),
         "the signature was made with another key"},
        {"trusted comment changed to name another version", release, release_key,
         base64(fixture("release.bin.changed-comment.minisig")),
         "the signature's trusted comment does not match its global signature"},
        {"signature not base64", release, release_key, "untrusted comment: not encoded",
         "the signature cannot be decoded: it must be the contents of the signature file as a string"},
        {"signature file not base64-encoded again", release, release_key, fixture("release.bin.minisig"),
         "the signature cannot be decoded: it must be the contents of the signature file as a string"},
        {"signature not a signature file", release, release_key, base64("hello"),
         "the signature is not a minisign signature"},
        {"signature empty", release, release_key, "", "the signature is not a minisign signature"},
        {"public key not base64", release, "RWS4jMdRP4BjMJOHWWWAIXVllk0J2Zi9Me9Q3hESZhyBybkBzWaG9SHy!",
         base64(fixture("release.bin.minisig")), "the updater's public key is not valid"},
        {"public key line alone", release, base64("RWS4jMdRP4BjMJOHWWWAIXVllk0J2Zi9Me9Q3hESZhyBybkBzWaG9SHy"),
         base64(fixture("release.bin.minisig")), "the updater's public key is not valid"},
    };
    for (const auto& c : cases) {
        auto verified = verify_release_signature(c.bytes, c.key, c.signature, fixture_claim);
        // The message operands of a gtest macro are evaluated only when the check fails, so
        // verified.error() is not touched for an accepted signature.
        if (c.refusal.empty())
            EXPECT_TRUE(verified) << c.name << ": " << verified.error().message;
        else
            EXPECT_TRUE(!verified && verified.error().message.starts_with(c.refusal))
                << c.name << ": " << (verified ? "accepted" : verified.error().message);
    }
}

// Its one caller is left out on Windows, hence maybe_unused. The command goes through the shell,
// so quotes and redirections in it take effect; a non-zero status throws and ends the test.
[[maybe_unused]] void run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

TEST(ReleaseSignature, TheClaimNamesTheFileByTheLastSegmentOfItsAddress)
{
    // In the second address the query holds a slash. Query and fragment have to be cut off before
    // the last slash is sought, or the file would be named "b". An address ending in a slash gives
    // an empty file name, and the comment then ends with the space.
    const struct {
        std::string url;
        std::string comment;
    } cases[] = {
        {"https://releases.example/2.5.3/tarnwell-orvane_2.5.3_amd64.deb",
         "tarnwell-orvane 2.5.3 tarnwell-orvane_2.5.3_amd64.deb"},
        {"https://releases.example/d/tarnwell-orvane?token=a/b#part", "tarnwell-orvane 2.5.3 tarnwell-orvane"},
        {"https://releases.example/", "tarnwell-orvane 2.5.3 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(claim_of("v2.5.3", c.url).trusted_comment(), c.comment) << c.url;
}

#ifndef _WIN32 // the build machine's minisign tool, which a Windows program cannot start
// Signatures made by the minisign tool with a key pair of the test's own, each with another
// trusted comment, checked against the release "tarnwell-orvane 2.5.3 <file>".
TEST(ReleaseSignature, TheTrustedCommentMustNameTheOfferedRelease)
{
    testing::TempFolder folder;
    const auto key = (folder.path() / "release.key").string();
    const auto public_key = folder.path() / "release.pub";
    // -W creates the key without a password; otherwise minisign would stop and ask for one, here
    // and at every signature.
    run("minisign -G -W -p " + public_key.string() + " -s " + key + " >/dev/null");
    const std::string release = fixture("release.bin");
    const auto file = folder.path() / "tarnwell-orvane_2.5.3_amd64.deb";
    // The file signed here bears the name at the end of the claim's address. minisign puts that
    // name in its own default comment, which is refused all the same.
    testing::write_text(file, release);
    const ReleaseClaim claim = claim_of("2.5.3", "https://releases.example/2.5.3/tarnwell-orvane_2.5.3_amd64.deb");

    // The signature file of the release with this trusted comment; none: minisign's own.
    auto signed_with = [&](const std::optional<std::string>& comment) {
        // Each call writes the same signature path, so the text is read back before the next call
        // replaces it.
        const auto signature = folder.path() / "release.minisig";
        // Without -t minisign writes its own trusted comment. A given comment stands between
        // single quotes for the shell, which carries the spaces and the tab through unchanged; it
        // must not contain a single quote itself.
        run("minisign -S -s " + key + " -m " + file.string() + " -x " + signature.string() +
            (comment ? " -t '" + *comment + "'" : "") + " >/dev/null");
        return *testing::read_text(signature);
    };
    // The version has to be the same release, not merely an acceptable one: newer versions and
    // other build metadata are refused, though semantic versioning ignores the latter when
    // ordering. Apart from a leading "v" on the version the text must match exactly, down to
    // single spaces and nothing after the file name.
    const struct {
        const char* name;
        std::optional<std::string> comment;
        bool accepted;
    } cases[] = {
        {"the offered release", "tarnwell-orvane 2.5.3 tarnwell-orvane_2.5.3_amd64.deb", true},
        {"the version with a v", "tarnwell-orvane v2.5.3 tarnwell-orvane_2.5.3_amd64.deb", true},
        {"another program", "tarnwell-console 2.5.3 tarnwell-orvane_2.5.3_amd64.deb", false},
        {"an older version", "tarnwell-orvane 2.0.0 tarnwell-orvane_2.5.3_amd64.deb", false},
        {"a newer version", "tarnwell-orvane 9.9.9 tarnwell-orvane_2.5.3_amd64.deb", false},
        {"a pre-release of the version", "tarnwell-orvane 2.5.3-rc.1 tarnwell-orvane_2.5.3_amd64.deb", false},
        {"another build of the version", "tarnwell-orvane 2.5.3+2 tarnwell-orvane_2.5.3_amd64.deb", false},
        {"another file", "tarnwell-orvane 2.5.3 tarnwell-orvane", false},
        {"two spaces", "tarnwell-orvane  2.5.3 tarnwell-orvane_2.5.3_amd64.deb", false},
        {"a space at the end", "tarnwell-orvane 2.5.3 tarnwell-orvane_2.5.3_amd64.deb ", false},
        {"a space at the start", " tarnwell-orvane 2.5.3 tarnwell-orvane_2.5.3_amd64.deb", false},
        {"a tab for a space", "tarnwell-orvane\t2.5.3 tarnwell-orvane_2.5.3_amd64.deb", false},
        {"a word more", "tarnwell-orvane 2.5.3 tarnwell-orvane_2.5.3_amd64.deb hashed", false},
        {"no version", "tarnwell-orvane tarnwell-orvane_2.5.3_amd64.deb", false},
        {"minisign's own comment", std::nullopt, false},
    };
    const std::string key_text = base64(*testing::read_text(public_key));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string signature = base64(signed_with(c.comment));
        auto verified = verify_release_signature(release, key_text, signature, claim);
        EXPECT_EQ(verified.has_value(), c.accepted) << (verified ? "accepted" : verified.error().message);
        // The claim can be judged before the file has been downloaded, and the answer must be the
        // same as with it.
        EXPECT_EQ(verify_release_claim(key_text, signature, claim).has_value(), c.accepted) << "without the file";
        // A wrongly accepted signature has been reported above and has no error to read, so the
        // message is examined only for real refusals.
        if (!c.accepted && !verified) {
            EXPECT_TRUE(verified.error().message.starts_with(
                "the signature is for another release: its trusted comment is \""))
                << verified.error().message;
        }
    }
}

#endif

// The right comment is not enough: signed with a key the program does not trust, or put in
// place of the comment that the key signed.
TEST(ReleaseSignature, ARightCommentNeedsTheReleaseKeysGlobalSignature)
{
    const std::string release_key = base64(fixture("release.pub"));
    auto other_key = verify_release_claim(release_key, base64(fixture("release.bin.other-key.minisig")), fixture_claim);
    ASSERT_FALSE(other_key);
    EXPECT_TRUE(other_key.error().message.starts_with("the signature was made with another key"));
    // The claim asks for 9.9.9, while the fixtures are signed for 2.5.3. The refusal must name the
    // global signature: a comment the key did not sign counts for nothing, whatever release it
    // names.
    auto forged = verify_release_claim(release_key, base64(fixture("release.bin.changed-comment.minisig")),
                                       claim_of("9.9.9", "https://releases.example/9.9.9/release.bin"));
    ASSERT_FALSE(forged);
    EXPECT_EQ(forged.error().message, "the signature's trusted comment does not match its global signature");
}

} // namespace
} // namespace orvane::update
