#pragma once

#include <string_view>

#include "core/error.hpp"

namespace orvane::update {

// Checks downloaded bytes against their signature by the minisign rules: the configured
// public key (base64 of the public-key file) and the manifest's signature (base64 of the
// signature file) must decode, their key ids must match, the Ed25519 signature must hold
// for the bytes (the prehashed form: for their BLAKE2b-512 hash), and the global signature
// for the signature and its trusted comment. Reads nothing but its arguments and writes
// nothing. Any thread.
Result<void> verify_release_signature(std::string_view bytes, std::string_view public_key_text,
                                      std::string_view signature_text);

} // namespace orvane::update
