#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "bridge/json.hpp"

namespace orvane::bridge {

// A member of a call's arguments that names a handle, a subscription or a channel: a whole
// number from 0 to 2^32-1. Anything else (missing, negative, fractional, too large, not a
// number) is nullopt: converting such a value would be undefined for a fraction out of range.
std::optional<std::uint32_t> id_member(const Json& args, std::string_view name);

} // namespace orvane::bridge
