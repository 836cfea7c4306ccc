#include "assets/asset_table.hpp"

// The generated perfect-hash table (gperf output of orvane-embed-assets).
#include "asset_table.inc"

namespace orvane {

std::optional<Asset> find_asset(std::string_view key) noexcept
{
    const AssetRecord* record = AssetPerfectHash::lookup(key.data(), key.size());
    if (!record)
        return std::nullopt;
    return Asset{record->key, {record->data, record->size}};
}

} // namespace orvane
