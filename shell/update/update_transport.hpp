#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace orvane::update {

using UpdateHeaders = std::vector<std::pair<std::string, std::string>>;

// One GET of the updater: a manifest or a release file.
struct UpdateRequest {
    std::string url;
    std::string accept;     // "application/json" or "application/octet-stream"
    std::string user_agent; // names the updater and its version
    UpdateHeaders headers;  // the caller's extra headers, sent before the two above
    std::optional<std::chrono::milliseconds> timeout;
};

// The head of the final response, after redirects.
struct UpdateResponseHead {
    long status = 0;
    std::optional<std::uint64_t> content_length;
};

// Receives one response as it arrives. Called on the transfer's thread.
class UpdateResponseSink {
public:
    virtual ~UpdateResponseSink() = default;
    // Once, before the first piece of the body (also for a response without one). False:
    // the body is not wanted; the transfer ends without an error.
    virtual bool on_head(const UpdateResponseHead& head) = 0;
    // Each piece of the body in order. False: stop; the transfer then fails.
    virtual bool on_body(std::string_view piece) = 0;
};

// Where the updater's requests go: HTTPS on the network in the program, a stand-in in tests.
class UpdateTransport {
public:
    virtual ~UpdateTransport() = default;
    // Blocks until the response has ended. Fails with the network's message (refused
    // address, TLS failure, a body shorter than announced, a sink that stopped it).
    // Any thread.
    virtual Result<void> get(const UpdateRequest& request, UpdateResponseSink& sink) = 0;
    // Ends the transfers under way and refuses later ones, so that the program's exit does
    // not wait for a slow server. Any thread.
    virtual void stop() = 0;
};

} // namespace orvane::update
