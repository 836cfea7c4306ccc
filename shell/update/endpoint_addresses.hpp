#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "update/update_identity.hpp"

namespace orvane::update {

// The addresses to ask, in order: each configured endpoint with "{{current_version}}",
// "{{target}}" and "{{arch}}", and their percent-encoded forms ("%7B%7Btarget%7D%7D"),
// replaced by the identity's values. Fails with "Updater does not have any endpoints set."
// for none, and for an endpoint that is not an https address, naming it. Any thread.
Result<std::vector<std::string>> endpoint_addresses(const std::vector<std::string>& endpoints,
                                                    const UpdateIdentity& identity);

// One endpoint with its placeholders replaced.
std::string fill_placeholders(std::string_view endpoint, const UpdateIdentity& identity);

} // namespace orvane::update
