#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/error.hpp"
#include "update/release_signature.hpp"
#include "update/update_manifest.hpp"
#include "update/update_transport.hpp"

namespace orvane::update {

// What the page hears while a release downloads, in this order: Started once (with the
// announced size, if any), Progress per piece, Finished once the whole body is there.
struct DownloadStarted {
    std::optional<std::uint64_t> content_length;
};
struct DownloadProgress {
    std::size_t chunk_length = 0;
};
struct DownloadFinished {};
using DownloadEvent = std::variant<DownloadStarted, DownloadProgress, DownloadFinished>;

// The largest release held in memory; a larger body stops the download.
inline constexpr std::size_t max_release_size = 512u * 1024 * 1024;

struct DownloadRequest {
    ReleaseFile file;
    ReleaseClaim claim;     // the release that the signature must name
    std::string public_key; // base64 of the minisign public-key file
    std::string user_agent;
    UpdateHeaders headers;
    std::optional<std::chrono::milliseconds> timeout;
};

// Downloads a release into memory and verifies its signature before the caller can do
// anything with it. Fails with "Download request failed with status: <status>" for a
// status outside 200-299, with the network's message for a broken or short body, and with
// the verification's message for a signature that does not hold; a signature for another
// release than the claimed one is refused before the request. Blocks; any thread;
// `on_event` runs on the transfer's thread.
Result<std::string> download_release(const DownloadRequest& request, UpdateTransport& transport,
                                     const std::function<void(const DownloadEvent&)>& on_event);

} // namespace orvane::update
