#pragma once

#include <optional>

#include "core/error.hpp"
#include "update/update_identity.hpp"
#include "update/update_offer.hpp"
#include "update/update_transport.hpp"

namespace orvane::update {

// What the page may add to a check; all of it optional. Nothing here can make the updater
// take an older release, another platform's release or another way to the endpoints.
struct CheckOptions {
    UpdateHeaders headers;
    std::optional<std::chrono::milliseconds> timeout;
};

// The User-Agent of every request of the updater.
std::string updater_user_agent(std::string_view version);

// Asks the endpoints in order for a manifest and decides on it:
// - no endpoint, or one that is not https: fails before any request;
// - a network failure or a status outside 200-299 other than 204: logged, next endpoint;
// - 204: no update;
// - a body that is not JSON fails the check; a manifest that does not read is logged,
//   remembered and the next endpoint asked; the first manifest that reads is taken;
// - no manifest: the remembered error, else "Could not fetch a valid release JSON from
//   the remote".
// Then decide_update picks the release for this platform, or nullopt. Blocks; any thread.
Result<std::optional<UpdateOffer>> check_for_update(const std::vector<std::string>& endpoints,
                                                    const UpdateIdentity& identity, const CheckOptions& options,
                                                    UpdateTransport& transport);

} // namespace orvane::update
