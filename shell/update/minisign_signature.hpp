#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "update/minisign_public_key.hpp"

namespace orvane::update {

// A minisign signature file: an untrusted comment, the signature line, the trusted comment
// and the global signature, which covers the signature and the trusted comment together.
class MinisignSignature {
public:
    using SignatureBytes = std::array<std::uint8_t, 64>;

    // How the file was signed: the legacy form signs the bytes themselves ("Ed"), the
    // prehashed form their BLAKE2b-512 hash ("ED").
    enum class Form { legacy, prehashed };

    // Reads the signature as a manifest carries it: base64 of the whole signature file.
    // Fails with "the signature cannot be decoded: it must be the contents of the signature
    // file as a string" when that is not base64, with a message naming the part otherwise.
    static Result<MinisignSignature> from_manifest_text(std::string_view base64_of_file);

    Form form() const { return form_; }
    const MinisignPublicKey::KeyId& key_id() const { return key_id_; }
    const SignatureBytes& signature() const { return signature_; }
    const std::string& trusted_comment() const { return trusted_comment_; }
    const SignatureBytes& global_signature() const { return global_signature_; }

private:
    Form form_ = Form::prehashed;
    MinisignPublicKey::KeyId key_id_{};
    SignatureBytes signature_{};
    std::string trusted_comment_;
    SignatureBytes global_signature_{};
};

} // namespace orvane::update
