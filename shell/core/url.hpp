#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The program's URL parser (uriparser, RFC 3986), for every address the shell reads outside
// the HTTP client. The HTTP client checks its scope on the address as libcurl itself reads
// it, so that no difference between two parsers can carry a request out of the scope.

// An absolute URI without control characters or spaces.
bool is_well_formed_url(std::string_view url);

// The scheme of an absolute URI, in lower case; nullopt for anything else.
std::optional<std::string> url_scheme(std::string_view url);

// The URI with its syntax normalised (case of scheme and host, percent-encodings, dot
// segments); nullopt when it cannot be parsed.
std::optional<std::string> normalized_url(std::string_view url);

// "scheme://host[:port]" of an absolute URI; nullopt when it cannot be parsed.
std::optional<std::string> url_origin(std::string_view url);

} // namespace orvane
