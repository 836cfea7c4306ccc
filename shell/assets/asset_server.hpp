#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.hpp"
#include "core/error.hpp"

namespace orvane {

struct AssetResponse {
    std::string name; // the table entry that answered, without the leading "/"
    std::string content_type;
    std::vector<std::uint8_t> body;
    // For a document: the Content-Security-Policy header's value; empty for any other file.
    std::string content_policy;
};

// Answers the web view's requests to the shell's origin from an asset table.
// Every path that is not a file gets the document, so the page's router decides.
class AssetServer {
public:
    using MissLog = std::function<void(std::string_view missing, std::string_view next)>;

    // `document_policy` goes with every HTML document (see content_policy.hpp).
    AssetServer(AssetLookup lookup, std::string document_policy, MissLog on_miss = {});

    // Any thread; the lookup table is immutable.
    Result<AssetResponse> serve(std::string_view request_path) const;

private:
    AssetLookup lookup_;
    std::string document_policy_;
    MissLog on_miss_;
};

// Percent-decodes a path; byte sequences that are not UTF-8 become U+FFFD.
std::string percent_decode_lossy(std::string_view text);

std::string_view content_type_for(std::string_view name);

Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed);

} // namespace orvane
