#pragma once

#include <string_view>

namespace orvane::http {

// A token as HTTP defines it for methods and header names: one or more of
// ALPHA, DIGIT and "!#$%&'*+-.^_`|~".
bool is_token(std::string_view text);

// Header values may hold anything but NUL, CR and LF (the rule browsers apply).
bool is_header_value(std::string_view text);

// Leading and trailing spaces and tabs removed, as browsers normalise header values.
std::string_view trim_header_value(std::string_view text);

bool equals_ignoring_case(std::string_view a, std::string_view b);

// The standard reason phrase of a status code; empty for a code that has none.
std::string_view reason_phrase(long status);

} // namespace orvane::http
