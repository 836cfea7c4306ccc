#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvane {

// One embedded file: its request path ("/index.html") and its Brotli-compressed bytes.
struct Asset {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
};

// Looks a request path up in the table compiled into the program. One hash and one
// comparison, no allocation. Any thread.
std::optional<Asset> find_asset(std::string_view key) noexcept;

using AssetLookup = std::optional<Asset> (*)(std::string_view) noexcept;

} // namespace orvane
