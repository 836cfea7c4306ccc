#pragma once

#include <string>

#include "host/protection_key_source.hpp"

namespace orvane::gtk {

// Keeps the settings protection key in the desktop's Secret Service (GNOME Keyring,
// KWallet, KeePassXC …) through libsecret, as one item of this application.
class SecretServiceKeySource final : public ProtectionKeySource {
public:
    explicit SecretServiceKeySource(std::string identifier) : identifier_(std::move(identifier)) {}
    Result<ProtectionKey> load_or_create() override;
    Result<std::optional<ProtectionKey>> look_up() override;

private:
    std::string identifier_;
};

} // namespace orvane::gtk
