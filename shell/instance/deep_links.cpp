/*
 * Picks links out of command-line arguments in two ways: a prefix scan that returns the argument
 * untouched, and a stricter check that parses a sole argument and normalizes it.
 */
#include "instance/deep_links.hpp"

#include <algorithm>

#include "core/url.hpp"

namespace orvane {

std::optional<std::string> first_link_argument(std::span<const std::string> arguments, std::string_view scheme)
{
    const std::string prefix = std::string(scheme) + "://";
    for (const auto& argument : arguments)
        if (argument.starts_with(prefix))
            return argument;
    return std::nullopt;
}

std::optional<std::string> startup_link(std::span<const std::string> arguments_after_program,
                                        std::span<const std::string> schemes)
{
    if (arguments_after_program.size() != 1)
        return std::nullopt;
    const std::string& text = arguments_after_program.front();

    auto scheme = url_scheme(text);
    if (!scheme || std::ranges::find(schemes, *scheme) == schemes.end())
        return std::nullopt;
    return normalized_url(text);
}

} // namespace orvane
