#include "bridge/arguments.hpp"

#include <limits>

namespace orvane::bridge {

std::optional<std::uint32_t> id_member(const Json& args, std::string_view name)
{
    if (!args.is_object())
        return std::nullopt;
    auto found = args.find(name);
    if (found == args.end())
        return std::nullopt;
    // JSON text gives unsigned numbers; values built in the shell may be signed.
    if (found->is_number_unsigned()) {
        auto value = found->get<std::uint64_t>();
        if (value <= std::numeric_limits<std::uint32_t>::max())
            return static_cast<std::uint32_t>(value);
    } else if (found->is_number_integer()) {
        auto value = found->get<std::int64_t>();
        if (value >= 0 && value <= std::numeric_limits<std::uint32_t>::max())
            return static_cast<std::uint32_t>(value);
    }
    return std::nullopt;
}

} // namespace orvane::bridge
