/*
 * Checks that a release is accepted only with a matching minisign signature and key, and that each
 * kind of mismatch gives its own message. Fixture files supply the release, keys and signatures;
 * small helpers encode them as base64 or damage them. One table feeds verify_release_signature
 * with the bytes, key and signature of each case.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <string>

#include "support/temp_folder.hpp"
#include "update/release_signature.hpp"

namespace orvane::update {
namespace {

// Signed by the minisign tool itself (tests/fixtures/update/make_fixtures.sh).
std::string fixture(const std::string& name)
{
    auto text = testing::read_text(std::string(ORVANE_UPDATE_FIXTURES) + "/" + name);
    if (!text)
        throw std::runtime_error("missing fixture " + name);
    return *text;
}

// As the configuration holds a key and a manifest a signature: the whole file in base64.
std::string base64(const std::string& bytes)
{
    // The encoded length includes a terminating zero, which sodium_bin2base64 writes itself. For
    // "hello" that is 8 characters plus the zero, so the buffer has 9 bytes until the last is
    // dropped.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.pop_back(); // the terminating zero
    return text;
}

// Besides converting each line end it appends one more, so "a\n" becomes "a\r\n\r\n". The key and
// signature readers must therefore also put up with an empty last line.
std::string with_crlf_line_ends(const std::string& text)
{
    std::string converted;
    for (char c : text)
        converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return converted + "\r\n";
}

// Changes the middle byte and keeps the length, so only the contents can give the change away. The
// input must not be empty.
std::string with_one_byte_changed(std::string bytes)
{
    bytes[bytes.size() / 2] ^= 0x01;
    return bytes;
}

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
    // Most refusals start from an accepted combination and spoil one part. Changed or shortened
    // bytes must be told apart from a signature by another key, which is tried from both sides: a
    // foreign signature with the release key, and the release signature with a foreign key. The
    // changed comment is refused although the release bytes are intact, since a minisign global
    // signature covers that comment as well. The last cases pin down the encoding: key and
    // signature are whole files in base64, so a raw signature file or an encoded key line alone is
    // refused.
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
        {"trusted comment changed", release, release_key, base64(fixture("release.bin.changed-comment.minisig")),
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
        // The arguments go in the order file, key, signature; the last two are both strings, so
        // swapping them would still compile.
        auto verified = verify_release_signature(c.bytes, c.key, c.signature);
        // The message after EXPECT_TRUE is evaluated only when the check fails, so error() is not
        // read from a successful result here.
        if (c.refusal.empty())
            EXPECT_TRUE(verified) << c.name << ": " << verified.error().message;
        else
            EXPECT_TRUE(!verified && verified.error().message.starts_with(c.refusal))
                << c.name << ": " << (verified ? "accepted" : verified.error().message);
    }
}

} // namespace
} // namespace orvane::update
