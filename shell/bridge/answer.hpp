#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"

namespace orvane::bridge {

struct RawBytes {
    std::vector<std::uint8_t> bytes;
};

// What the page receives for one call or one channel message: a JSON value or raw bytes.
using Payload = std::variant<Json, RawBytes>;

// A call's outcome: a payload, or an error whose message the page gets (the page's promise
// rejects with exactly that text; the kind stays in the shell).
using Answer = Result<Payload>;

inline Answer answer(Json value = nullptr)
{
    return Payload{std::move(value)};
}

inline Answer answer_bytes(std::vector<std::uint8_t> bytes)
{
    return Payload{RawBytes{std::move(bytes)}};
}

// Most refusals are about what the page asked for; the others name their kind.
inline std::unexpected<Error> refuse(std::string message, ErrorKind kind = ErrorKind::invalid_argument)
{
    return fail(kind, std::move(message));
}

// Passes on the error of a failed step as the call's answer.
inline std::unexpected<Error> refuse(Error error)
{
    return std::unexpected<Error>(std::move(error));
}

} // namespace orvane::bridge
