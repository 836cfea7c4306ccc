#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "update/semantic_version.hpp"

namespace orvane::update {

// Which release a signature has to be for. The release process signs every release file
// with the trusted comment "<program> <version> <file name>", one space between them, for
// example "tarnwell-orvane 2.5.3 tarnwell-orvane_2.5.3_amd64.deb": the version as the
// manifest offers it (a leading "v" may be left out or kept), the file name as the last
// segment of the path of the release's address. The manifest itself is not signed, so this
// comment is what ties the offered version and file to the signed bytes: a release host
// cannot offer an older signed release under a newer version.
struct ReleaseClaim {
    std::string program;
    SemanticVersion version;
    std::string file_name;

    // The claim of the release at `url` offered as `version`.
    static ReleaseClaim of(std::string_view program, const SemanticVersion& version, std::string_view url);

    // The trusted comment that the release process signs for this claim.
    std::string trusted_comment() const;
};

// The part of verify_release_signature that needs no file: the keys, the global signature
// and the trusted comment. Lets a download be refused before its first byte. Any thread.
Result<void> verify_release_claim(std::string_view public_key_text, std::string_view signature_text,
                                  const ReleaseClaim& claim);

// Checks downloaded bytes against their signature by the minisign rules: the configured
// public key (base64 of the public-key file) and the manifest's signature (base64 of the
// signature file) must decode, their key ids must match, the global signature must hold for
// the signature and its trusted comment, the trusted comment must name the claimed release
// exactly, and the Ed25519 signature must hold for the bytes (the prehashed form: for their
// BLAKE2b-512 hash). Reads nothing but its arguments and writes nothing. Any thread.
Result<void> verify_release_signature(std::string_view bytes, std::string_view public_key_text,
                                      std::string_view signature_text, const ReleaseClaim& claim);

} // namespace orvane::update
