/*
 * Verifies that a release was signed with the configured key and for the expected program, version
 * and file name. Both public checks go through read_signed_claim, which parses key and signature,
 * compares key ids, verifies the global signature and then reads the trusted comment.
 * verify_release_claim stops there and needs no file; verify_release_signature goes on to check
 * the downloaded bytes. Unreadable input keeps its parser's error, while a signature that does not
 * fit is reported as denied.
 */
#include "update/release_signature.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "update/minisign_public_key.hpp"
#include "update/minisign_signature.hpp"

namespace orvane::update {

namespace {

std::unexpected<Error> refused(std::string message)
{
    return fail(ErrorKind::denied, std::move(message));
}

// Walks the bytes from last to first, high half before low: an id ending in the bytes 0x2B 0x1F
// starts with "1F2B".
std::string hex_id(const MinisignPublicKey::KeyId& id)
{
    // minisign prints the id as a little-endian number.
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
        text += digits[*byte >> 4];
        text += digits[*byte & 0xf];
    }
    return text;
}

// Unkeyed and at BLAKE2b's full length of 64 bytes, which is the message the prehashed form signs.
std::array<std::uint8_t, crypto_generichash_BYTES_MAX> blake2b_512(std::string_view bytes)
{
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                       nullptr, 0);
    return hash;
}

// libsodium returns 0 for a valid signature, hence the comparison.
bool holds(const MinisignSignature::SignatureBytes& signature, const std::uint8_t* message, std::size_t size,
           const MinisignPublicKey& key)
{
    return crypto_sign_verify_detached(signature.data(), message, size, key.key().data()) == 0;
}

// The form decides what was signed: the file's bytes themselves or their hash. Checking against
// the wrong one would reject a valid signature.
bool signature_holds(std::string_view bytes, const MinisignSignature& signature, const MinisignPublicKey& key)
{
    if (signature.form() == MinisignSignature::Form::legacy)
        return holds(signature.signature(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), key);
    auto hash = blake2b_512(bytes);
    return holds(signature.signature(), hash.data(), hash.size(), key);
}

// The covered message is the 64 raw signature bytes followed directly by the comment text, without
// its "trusted comment: " prefix. This ties the comment to that one signature.
bool global_signature_holds(const MinisignSignature& signature, const MinisignPublicKey& key)
{
    std::vector<std::uint8_t> covered(signature.signature().begin(), signature.signature().end());
    covered.insert(covered.end(), signature.trusted_comment().begin(), signature.trusted_comment().end());
    return holds(signature.global_signature(), covered.data(), covered.size(), key);
}

// Splits at every single space and keeps empty words: "a  b" gives "a", "" and "b", and an empty
// comment gives one empty word.
std::vector<std::string_view> words_of(std::string_view comment)
{
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        auto end = comment.find(' ', start);
        words.push_back(comment.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return words;
        start = end + 1;
    }
}

// Exactly three words with one space between them: a space too many makes an empty word.
bool names_the_release(std::string_view comment, const ReleaseClaim& claim)
{
    auto words = words_of(comment);
    if (words.size() != 3 || words[0] != claim.program || words[2] != claim.file_name)
        return false;
    // The signed version is parsed and printed again, so both sides are compared in the form
    // to_string gives; text that does not parse is no match.
    auto version = SemanticVersion::parse(words[1]);
    return version && version->to_string() == claim.version.to_string();
}

// A signature made with the configured key for the claimed release, whichever bytes it signs.
struct SignedClaim {
    MinisignPublicKey key;
    MinisignSignature signature;
};

// The order of the checks matters: the comment is compared with the claim only after the global
// signature has shown that the key's owner signed it. The signature over the file remains
// unchecked here, because this function never sees the file.
Result<SignedClaim> read_signed_claim(std::string_view public_key_text, std::string_view signature_text,
                                      const ReleaseClaim& claim)
{
    // Has to come before the other libsodium calls; calling it again once initialised is harmless.
    if (sodium_init() < 0)
        return fail(ErrorKind::internal, "libsodium could not be initialised");
    auto key = MinisignPublicKey::from_configured_text(public_key_text);
    if (!key)
        return std::unexpected(key.error());
    auto signature = MinisignSignature::from_manifest_text(signature_text);
    if (!signature)
        return std::unexpected(signature.error());
    // Compared before any verification so that a different key gets a message with both ids
    // instead of a plain mismatch.
    if (signature->key_id() != key->key_id())
        return refused("the signature was made with another key (key id " + hex_id(signature->key_id()) +
                       ", expected " + hex_id(key->key_id()) + ")");
    if (!global_signature_holds(*signature, *key))
        return refused("the signature's trusted comment does not match its global signature");
    if (!names_the_release(signature->trusted_comment(), claim))
        return refused("the signature is for another release: its trusted comment is \"" +
                       signature->trusted_comment() + "\", the offered release needs \"" + claim.trusted_comment() +
                       "\"");
    return SignedClaim{*key, std::move(*signature)};
}

} // namespace

ReleaseClaim ReleaseClaim::of(std::string_view program, const SemanticVersion& version, std::string_view url)
{
    // Query and fragment are cut off first, since they may contain slashes:
    // "/files/app.zip?from=a/b" must give "app.zip", not "b".
    auto path = url.substr(0, url.find_first_of("?#"));
    // With no slash in the path, rfind returns npos and adding 1 wraps to 0, so the whole path
    // becomes the file name.
    return ReleaseClaim{std::string(program), version, std::string(path.substr(path.rfind('/') + 1))};
}

// The same three words, single-spaced, that names_the_release expects. A program or file name
// containing a space can therefore never match.
std::string ReleaseClaim::trusted_comment() const
{
    return program + " " + version.to_string() + " " + file_name;
}

// Success says nothing about the file's contents, so downloaded bytes still need
// verify_release_signature.
Result<void> verify_release_claim(std::string_view public_key_text, std::string_view signature_text,
                                  const ReleaseClaim& claim)
{
    auto signed_claim = read_signed_claim(public_key_text, signature_text, claim);
    if (!signed_claim)
        return std::unexpected(signed_claim.error());
    return {};
}

// Repeats the whole claim check, so the result does not depend on an earlier call to
// verify_release_claim.
Result<void> verify_release_signature(std::string_view bytes, std::string_view public_key_text,
                                      std::string_view signature_text, const ReleaseClaim& claim)
{
    auto signed_claim = read_signed_claim(public_key_text, signature_text, claim);
    if (!signed_claim)
        return std::unexpected(signed_claim.error());
    // Comes last because it reads the entire file, which the cheaper checks above may already have
    // made pointless.
    if (!signature_holds(bytes, signed_claim->signature, signed_claim->key))
        return refused("the signature does not match the downloaded file");
    return {};
}

} // namespace orvane::update
