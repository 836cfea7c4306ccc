#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The Content-Security-Policy of every document the program serves: scripts only from the
// program's own files (no inline script, no eval), nothing embedded, no form sent anywhere,
// and network access only to the program itself and the map's tile service (`tile_service`,
// an https origin). The service and its identity provider are reached through the shell's
// HTTP client, which the policy does not govern; the page never fetches them itself.
//
// Inline styles stay allowed: Angular and Angular Material insert their components' styles as
// style elements while the page runs and write style attributes, and neither takes a nonce
// for every one of them. Styles cannot run script.
std::string document_content_policy(std::string_view own_origin, std::string_view tile_service);

} // namespace orvane
