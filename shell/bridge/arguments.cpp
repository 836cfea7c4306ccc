/*
 * Checks numbers and objects in a call's arguments and words the refusals. whole_number holds the
 * range rule; id_member reports a failure as nullopt, while from_json throws ArgumentError for the
 * member readers to extend with a path.
 */
#include "bridge/arguments.hpp"

#include <limits>

namespace orvane::bridge {

std::optional<std::uint32_t> whole_number(const Json& value)
{
    // JSON text gives unsigned numbers; values built in the shell may be signed.
    if (value.is_number_unsigned()) {
        // Read at 64 bits so that the range check comes before narrowing: 4294967296 is rejected
        // instead of wrapping to 0.
        auto number = value.get<std::uint64_t>();
        if (number <= std::numeric_limits<std::uint32_t>::max())
            return static_cast<std::uint32_t>(number);
    } else if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number >= 0 && number <= std::numeric_limits<std::uint32_t>::max())
            return static_cast<std::uint32_t>(number);
    }
    // Floating-point values end here too, even 3.0.
    return std::nullopt;
}

std::optional<std::uint32_t> id_member(const Json& args, std::string_view name)
{
    if (!args.is_object())
        return std::nullopt;
    auto found = args.find(name);
    if (found == args.end())
        return std::nullopt;
    return whole_number(*found);
}

void from_json(const Json& json, Id& id)
{
    auto value = whole_number(json);
    if (!value)
        throw ArgumentError("must be a whole number from 0 to 4294967295, not " + json.dump());
    id.value = *value;
}

void expect_object(const Json& value)
{
    if (!value.is_object())
        throw ArgumentError(std::string("must be an object, not ") + value.type_name());
}

std::string invalid_arguments(std::string_view command, std::string_view detail)
{
    return "invalid arguments for " + std::string(command) + ": " + std::string(detail);
}

} // namespace orvane::bridge
