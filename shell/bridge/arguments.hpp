#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace orvane::bridge {

// A member of a call's arguments that names a handle, a subscription or a channel: a whole
// number from 0 to 2^32-1. Anything else (missing, negative, fractional, too large, not a
// number) is nullopt: converting such a value would be undefined for a fraction out of range.
std::optional<std::uint32_t> id_member(const Json& args, std::string_view name);

// Thrown by an argument struct's from_json for a value it does not take; the bridge answers
// it, as it answers nlohmann-json's own decoding errors, with one refusal naming the call.
class ArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A handle, subscription or channel number in an argument struct (see id_member).
struct Id {
    std::uint32_t value = 0;
};

void from_json(const Json& json, Id& id);

// Reads one member's value into `target` with its from_json; a value of the wrong kind is
// refused naming the member.
template <typename T>
void read_member(const Json& value, const char* name, T& target)
{
    try {
        value.get_to(target);
    } catch (const ArgumentError& error) {
        throw ArgumentError(std::string(name) + " " + error.what());
    } catch (const Json::exception&) {
        throw ArgumentError(std::string(name) + " cannot be " + value.type_name());
    }
}

// For the argument structs' own from_json: a missing or null optional member keeps its
// default; a missing required one is refused.
template <typename T>
void read_optional(const Json& args, const char* name, T& target)
{
    if (auto found = args.find(name); found != args.end() && !found->is_null())
        read_member(*found, name, target);
}

template <typename T>
void read_required(const Json& args, const char* name, T& target)
{
    auto found = args.find(name);
    if (found == args.end())
        throw ArgumentError(std::string(name) + " is missing");
    read_member(*found, name, target);
}

// A single required member, for an operation whose arguments are that one value.
template <typename T>
T required_member(const Json& args, const char* name)
{
    T value{};
    read_required(args, name, value);
    return value;
}

// The refusal the page gets for arguments that do not decode.
std::string invalid_arguments(std::string_view command, std::string_view detail);

} // namespace orvane::bridge
