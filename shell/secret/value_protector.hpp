#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace orvane {

using ProtectionKey = std::array<std::uint8_t, 32>;

// Where the key comes from: created once per user and kept by the desktop's secret store.
class ProtectionKeySource {
public:
    virtual ~ProtectionKeySource() = default;
    // Any thread; may block. Creates and stores a key on first use.
    virtual Result<ProtectionKey> load_or_create() = 0;
};

// Protects settings values (sign-in tokens) so that the settings file never holds them in
// readable form: authenticated encryption (libsodium secretbox) under a per-user key.
// Protected values read "orvane-protected:v1:" followed by base64 of nonce and ciphertext.
class ValueProtector {
public:
    explicit ValueProtector(ProtectionKeySource& keys);

    static constexpr std::string_view prefix = "orvane-protected:v1:";
    static bool is_protected(std::string_view value) { return value.starts_with(prefix); }

    // Any thread. Fails when no key can be had (no secret store): the caller must then
    // keep the value in memory only, never write it in the clear.
    Result<std::string> protect(std::string_view plain);
    // A value that is not protected is returned as it is (written by an older version or by
    // hand); a protected one that does not decrypt is an error.
    Result<std::string> unprotect(std::string_view value);

private:
    Result<ProtectionKey> key();

    ProtectionKeySource& keys_;
    std::mutex mutex_;
    std::optional<Result<ProtectionKey>> key_; // the first answer of the key source, kept for the run
};

} // namespace orvane
