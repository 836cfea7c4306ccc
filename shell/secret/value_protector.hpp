#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "host/protection_key_source.hpp"

namespace orvane {

// Protects settings values (sign-in tokens) so that the settings file never holds them in
// readable form: authenticated encryption (libsodium secretbox) under a per-user key.
// Protected values read "orvane-protected:v1:" followed by base64 of nonce and ciphertext.
class ValueProtector {
public:
    // Fails when the cryptography library cannot be used on this system.
    static Result<std::unique_ptr<ValueProtector>> create(ProtectionKeySource& keys);
    ValueProtector(const ValueProtector&) = delete;
    ValueProtector& operator=(const ValueProtector&) = delete;

    static constexpr std::string_view prefix = "orvane-protected:v1:";
    static bool is_protected(std::string_view value) { return value.starts_with(prefix); }

    // Any thread. Fails when no key can be had (no secret store): the caller must then
    // keep the value in memory only, never write it in the clear.
    Result<std::string> protect(std::string_view plain);
    // A value that is not protected is returned as it is (written by an older version or by
    // hand); a protected one that does not decrypt is an error.
    Result<std::string> unprotect(std::string_view value);
    // Any thread; may block. Fetches the key now, for protected values that are about to be
    // read: a stored key, or the failure of the secret store, is kept for the run as the
    // first use would keep it. When no key is stored, nothing is kept and nothing created:
    // the first use creates it, as ever.
    void look_up_key();

private:
    explicit ValueProtector(ProtectionKeySource& keys) : keys_(keys) {}
    Result<ProtectionKey> key();

    ProtectionKeySource& keys_;
    std::mutex mutex_;
    std::optional<Result<ProtectionKey>> key_; // the first answer of the key source, kept for the run
};

} // namespace orvane
