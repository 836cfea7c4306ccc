#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "core/json.hpp"

namespace orvane::bridge {

struct RawBytes {
    std::vector<std::uint8_t> bytes;
};

// What the page receives for one call or one channel message: a JSON value or raw bytes.
using Payload = std::variant<Json, RawBytes>;

// A call's outcome: a payload, or an error message for the page (the page's promise rejects
// with exactly this text).
using Answer = std::expected<Payload, std::string>;

inline Answer answer(Json value = nullptr)
{
    return Payload{std::move(value)};
}

inline Answer answer_bytes(std::vector<std::uint8_t> bytes)
{
    return Payload{RawBytes{std::move(bytes)}};
}

inline std::unexpected<std::string> refuse(std::string message)
{
    return std::unexpected<std::string>(std::move(message));
}

} // namespace orvane::bridge
