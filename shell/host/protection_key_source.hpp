#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/error.hpp"

namespace orvane {

using ProtectionKey = std::array<std::uint8_t, 32>;

// Where the key that protects settings values comes from: created once per user and kept by
// the desktop's secret store. Supplied by the platform backend.
class ProtectionKeySource {
public:
    virtual ~ProtectionKeySource() = default;
    // Any thread; may block. Creates and stores a key on first use.
    virtual Result<ProtectionKey> load_or_create() = 0;
    // Any thread; may block. The stored key, or nullopt when there is none yet: creates nothing.
    virtual Result<std::optional<ProtectionKey>> look_up() = 0;
};

} // namespace orvane
