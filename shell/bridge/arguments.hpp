#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace orvane::bridge {

// A whole number from 0 to 2^32-1, or nullopt for any other value (negative, fractional,
// too large, not a number): converting a fraction out of range would be undefined.
std::optional<std::uint32_t> whole_number(const Json& value);

// A member of a call's arguments that names a handle, a subscription or a channel: a whole
// number (see whole_number); nullopt as well when the member is missing.
std::optional<std::uint32_t> id_member(const Json& args, std::string_view name);

// Thrown by an argument struct's from_json for a value it does not take; the bridge answers
// it, as it answers nlohmann-json's own decoding errors, with one refusal naming the call.
// A value's own from_json gives only the problem ("must be ..."); the member readers below
// put the path of members in front of it ("clientConfig.headers must be ...").
class ArgumentError : public std::runtime_error {
public:
    explicit ArgumentError(const std::string& problem) : ArgumentError({}, problem) {}
    ArgumentError(std::string path, std::string problem)
        : std::runtime_error(path.empty() ? problem : path + " " + problem), path_(std::move(path)),
          problem_(std::move(problem))
    {
    }

    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::string problem_;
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
        throw ArgumentError(error.path().empty() ? std::string(name) : std::string(name) + "." + error.path(),
                            error.problem());
    } catch (const Json::exception&) {
        throw ArgumentError(name, std::string("cannot be ") + value.type_name());
    }
}

// The member readers' check that what they read members of is an object.
void expect_object(const Json& value);

// For the argument structs' own from_json: a missing or null optional member keeps its
// default; a missing required one is refused.
template <typename T>
void read_optional(const Json& args, const char* name, T& target)
{
    expect_object(args);
    if (auto found = args.find(name); found != args.end() && !found->is_null())
        read_member(*found, name, target);
}

// The same for a member whose absence the struct keeps apart from every value.
template <typename T>
void read_optional(const Json& args, const char* name, std::optional<T>& target)
{
    expect_object(args);
    if (auto found = args.find(name); found != args.end() && !found->is_null()) {
        T value{};
        read_member(*found, name, value);
        target = std::move(value);
    }
}

template <typename T>
void read_required(const Json& args, const char* name, T& target)
{
    expect_object(args);
    auto found = args.find(name);
    if (found == args.end())
        throw ArgumentError(name, "is missing");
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
