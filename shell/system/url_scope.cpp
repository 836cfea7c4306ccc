/*
 * Decides whether an address may be used by checking its form and then matching the whole text
 * against allow and deny patterns.
 */
#include "system/url_scope.hpp"

#include <algorithm>
#include <string>

#include <uriparser/Uri.h>

namespace orvane {

bool glob_match(std::string_view pattern, std::string_view text)
{
    // Greedy matching with backtracking to the last "*".
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // The last star takes one more character and matching resumes after it. For "a*bc" and
            // "abbc", "c" fails against the second "b", the star takes the first "b", and "bc"
            // then fits.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool is_well_formed_url(std::string_view url)
{
    // The unsigned type keeps bytes from 0x80 up from comparing as negative and being caught here.
    if (url.empty() || std::ranges::any_of(url, [](unsigned char c) { return c <= 0x20 || c == 0x7F; }))
        return false;
    std::string text(url);
    UriUriA uri;
    const char* error = nullptr;
    if (uriParseSingleUriA(&uri, text.c_str(), &error) != URI_SUCCESS)
        return false;
    // Read before the members are freed; a relative reference parses too, but has no scheme.
    bool absolute = uri.scheme.first != nullptr;
    uriFreeUriMembersA(&uri);
    return absolute;
}

bool UrlScope::allows(std::string_view url) const
{
    if (!is_well_formed_url(url))
        return false;
    auto matches = [url](std::string_view pattern) { return glob_match(pattern, url); };
    // A denied match outweighs an allowed one, and an empty allow list refuses everything.
    return std::ranges::any_of(allowed_, matches) && std::ranges::none_of(denied_, matches);
}

} // namespace orvane
