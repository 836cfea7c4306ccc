#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/error.hpp"

namespace orvane::update {

// The public half of a minisign key pair: an Ed25519 key and the 8-byte id that the
// signatures made with its secret half carry.
class MinisignPublicKey {
public:
    using KeyId = std::array<std::uint8_t, 8>;
    using KeyBytes = std::array<std::uint8_t, 32>;

    // Reads the key as configured: base64 of a minisign public-key file, whose first line is
    // an untrusted comment and whose second line is the base64 of "Ed", the key id and the key.
    static Result<MinisignPublicKey> from_configured_text(std::string_view base64_of_file);

    const KeyId& key_id() const { return key_id_; }
    const KeyBytes& key() const { return key_; }

private:
    KeyId key_id_{};
    KeyBytes key_{};
};

} // namespace orvane::update
