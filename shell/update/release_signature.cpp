/*
 * Accepts or refuses downloaded bytes by decoding the key and the signature, comparing their key
 * ids, and then running two Ed25519 checks with the same key. The first check covers the file, the
 * second the signature together with its trusted comment. The first failing step ends the work:
 * decoding errors are passed on unchanged, while mismatches become denied errors.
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

// Walks the bytes from last to first, so an id whose first byte is 0x3F prints with "3F" at the
// end.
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

std::array<std::uint8_t, crypto_generichash_BYTES_MAX> blake2b_512(std::string_view bytes)
{
    // BYTES_MAX is 64, which gives the 512-bit digest. The length is itself an input to BLAKE2b,
    // so a shorter buffer would yield a different hash, not a prefix of this one.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                       nullptr, 0);
    return hash;
}

bool holds(const MinisignSignature::SignatureBytes& signature, const std::uint8_t* message, std::size_t size,
           const MinisignPublicKey& key)
{
    return crypto_sign_verify_detached(signature.data(), message, size, key.key().data()) == 0;
}

bool signature_holds(std::string_view bytes, const MinisignSignature& signature, const MinisignPublicKey& key)
{
    if (signature.form() == MinisignSignature::Form::legacy)
        return holds(signature.signature(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), key);
    auto hash = blake2b_512(bytes);
    return holds(signature.signature(), hash.data(), hash.size(), key);
}

bool trusted_comment_holds(const MinisignSignature& signature, const MinisignPublicKey& key)
{
    // The global signature covers the raw signature bytes followed directly by the comment;
    // another order or a separator would make the check fail.
    std::vector<std::uint8_t> covered(signature.signature().begin(), signature.signature().end());
    covered.insert(covered.end(), signature.trusted_comment().begin(), signature.trusted_comment().end());
    return holds(signature.global_signature(), covered.data(), covered.size(), key);
}

} // namespace

Result<void> verify_release_signature(std::string_view bytes, std::string_view public_key_text,
                                      std::string_view signature_text)
{
    // A repeated call returns 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        return fail(ErrorKind::internal, "libsodium could not be initialised");
    auto key = MinisignPublicKey::from_configured_text(public_key_text);
    if (!key)
        return std::unexpected(key.error());
    auto signature = MinisignSignature::from_manifest_text(signature_text);
    if (!signature)
        return std::unexpected(signature.error());
    // Matching ids prove nothing about the file; this test exists to give a message that names
    // both keys.
    if (signature->key_id() != key->key_id())
        return refused("the signature was made with another key (key id " + hex_id(signature->key_id()) +
                       ", expected " + hex_id(key->key_id()) + ")");
    if (!signature_holds(bytes, *signature, *key))
        return refused("the signature does not match the downloaded file");
    if (!trusted_comment_holds(*signature, *key))
        return refused("the signature's trusted comment does not match its global signature");
    return {};
}

} // namespace orvane::update
