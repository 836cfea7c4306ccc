/*
 * Builds a MinisignSignature by decoding base64 twice: first the whole file, then its second and
 * fourth lines, which are base64 in their own right. The lines are views into the decoded file
 * text, so that text has to stay alive until the fields are copied out. Only layout and sizes are
 * checked here; whether the signatures hold is left to the caller.
 */
#include "update/minisign_signature.hpp"

#include <algorithm>

#include "update/minisign_text.hpp"

namespace orvane::update {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";
// Adds up to 74 bytes, with the key id at offset 2 and the signature at 2 + 8 = 10, which is where
// the copies below start.
constexpr std::size_t signature_line_size = 2 + 8 + 64; // algorithm, key id, signature

std::unexpected<Error> invalid(std::string_view reason)
{
    return fail(ErrorKind::invalid_argument, "the signature is not a minisign signature: " + std::string(reason));
}

const std::uint8_t* bytes_of(const std::string& text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

} // namespace

Result<MinisignSignature> MinisignSignature::from_manifest_text(std::string_view base64_of_file)
{
    auto file = decode_base64(base64_of_file);
    if (!file)
        return fail(ErrorKind::invalid_argument,
                    "the signature cannot be decoded: it must be the contents of the signature file as a string");
    auto lines = minisign_lines(*file);
    // The count is tested first because the indexing after it relies on four lines.
    if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix))
        return invalid("expected an untrusted comment, a signature, a trusted comment and a global signature");

    auto signature_line = decode_base64(lines[1]);
    if (!signature_line || signature_line->size() != signature_line_size)
        return invalid("the signature line is not the base64 of a minisign signature");
    auto global = decode_base64(lines[3]);
    if (!global || global->size() != std::tuple_size_v<SignatureBytes>)
        return invalid("the global signature line is not the base64 of a signature");

    MinisignSignature signature;
    // The two algorithm marks differ only in the case of the second letter, so the comparison must
    // stay case-sensitive.
    if (signature_line->starts_with("ED"))
        signature.form_ = Form::prehashed;
    else if (signature_line->starts_with("Ed"))
        signature.form_ = Form::legacy;
    else
        return invalid("the signature algorithm is neither Ed25519 nor prehashed Ed25519");
    std::copy_n(bytes_of(*signature_line) + 2, signature.key_id_.size(), signature.key_id_.begin());
    std::copy_n(bytes_of(*signature_line) + 2 + signature.key_id_.size(), signature.signature_.size(),
                signature.signature_.begin());
    // Kept byte for byte after the prefix, since the global signature covers exactly this text.
    signature.trusted_comment_ = std::string(lines[2].substr(trusted_prefix.size()));
    std::copy_n(bytes_of(*global), signature.global_signature_.size(), signature.global_signature_.begin());
    return signature;
}

} // namespace orvane::update
