#pragma once

#include <expected>
#include <string>
#include <utility>

namespace orvane {

// What went wrong, in a form that can be logged once where it is handled.
enum class ErrorKind {
    invalid_argument,
    not_found,
    denied, // the caller may not do this (an operation outside the permission set, a stranger's call)
    io,
    platform,
    internal,
};

struct Error {
    ErrorKind kind = ErrorKind::internal;
    std::string message;
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(ErrorKind kind, std::string message)
{
    return std::unexpected<Error>(Error{kind, std::move(message)});
}

} // namespace orvane
