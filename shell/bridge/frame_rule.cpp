/*
 * Judges a frame's address by its text alone: the shell's own documents pass first, then about:
 * and data:, then blobs whose inner address is the shell's own.
 */
#include "bridge/frame_rule.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "bridge/bridge.hpp"

namespace orvane::bridge {

namespace {

// Schemes are case-insensitive; the rest of the address is compared as it is.
bool has_scheme(std::string_view url, std::string_view scheme_with_colon)
{
    return url.size() >= scheme_with_colon.size() &&
           std::equal(scheme_with_colon.begin(), scheme_with_colon.end(), url.begin(), [](char wanted, char got) {
               // Only the address is lowered, so the wanted scheme must be given in lower case.
               return wanted == std::tolower(static_cast<unsigned char>(got));
           });
}

} // namespace

bool may_load_in_frame(std::string_view url, std::string_view origin)
{
    if (Bridge::is_shell_document(url, origin))
        return true;
    if (has_scheme(url, "about:") || has_scheme(url, "data:"))
        return true;
    constexpr std::string_view blob = "blob:";
    return has_scheme(url, blob) && Bridge::is_shell_document(url.substr(blob.size()), origin);
}

} // namespace orvane::bridge
