#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view deep_link_event = "deep-link://new-url";

// The first argument that begins with "<scheme>://", compared byte for byte (so a scheme
// written in capitals does not match), exactly as it was given.
std::optional<std::string> first_link_argument(std::span<const std::string> arguments, std::string_view scheme);

// The link a first start was opened with: only when there is exactly one argument
// besides the program path, it parses as a URL and its scheme is one of `schemes`.
// Returns the URL in normalized form.
std::optional<std::string> startup_link(std::span<const std::string> arguments_after_program,
                                        std::span<const std::string> schemes);

} // namespace orvane
