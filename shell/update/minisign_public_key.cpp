/*
 * Unpacks the configured public key through two layers of base64: the outer one holds the key
 * file's two lines, and the second line holds the key's bytes. Each layer is checked before the
 * next is read, and a failed check returns an error with its reason.
 */
#include "update/minisign_public_key.hpp"

#include <algorithm>
#include <string>

#include "update/minisign_text.hpp"

namespace orvane::update {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::size_t key_line_size = 2 + 8 + 32; // algorithm, key id, key

std::unexpected<Error> invalid(std::string_view reason)
{
    return fail(ErrorKind::invalid_argument, "the updater's public key is not valid: " + std::string(reason));
}

} // namespace

Result<MinisignPublicKey> MinisignPublicKey::from_configured_text(std::string_view base64_of_file)
{
    auto file = decode_base64(base64_of_file);
    if (!file)
        return invalid("it must be the contents of the minisign public key file as one base64 string");
    auto lines = minisign_lines(*file);
    if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix))
        return invalid("expected an untrusted comment line and a key line");
    auto key_line = decode_base64(lines[1]);
    // The exact size, 42 bytes, keeps the fixed offsets of the copies below within the decoded
    // text.
    if (!key_line || key_line->size() != key_line_size)
        return invalid("the key line is not the base64 of a minisign key");
    if (!key_line->starts_with("Ed"))
        return invalid("the key is not an Ed25519 key");

    MinisignPublicKey key;
    auto bytes = reinterpret_cast<const std::uint8_t*>(key_line->data());
    // Behind the two letters, bytes 2 to 9 are the key id and bytes 10 to 41 the key.
    std::copy_n(bytes + 2, key.key_id_.size(), key.key_id_.begin());
    std::copy_n(bytes + 2 + key.key_id_.size(), key.key_.size(), key.key_.begin());
    return key;
}

} // namespace orvane::update
