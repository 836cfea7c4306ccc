#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::update {

// Standard base64 (with padding) to bytes, as libsodium reads it; line breaks and spaces
// around the text are ignored. nullopt for anything that is not base64 from end to end.
std::optional<std::string> decode_base64(std::string_view text);

// The lines of a minisign file, without their "\n" or "\r\n" and without empty lines at
// the end.
std::vector<std::string_view> minisign_lines(std::string_view text);

} // namespace orvane::update
