#include "core/glob_match.hpp"

#include <cstddef>
#include <optional>

// Windows has no fnmatch, and no system call with its rules (PathMatchSpec ignores case and
// knows no sets). This follows fnmatch without flags, without recursion: a "*" is retried
// from its last position only, which is enough when every other element takes one character,
// so no subject can exhaust the stack.

namespace orvane {

namespace {

struct Element {
    bool matched = false;
    std::size_t next = 0; // where the pattern goes on
};

// A "[...]" set at pattern[start] == '[' against one character; nothing when the set has no
// closing "]", and the "[" is then a plain character.
std::optional<Element> match_set(std::string_view pattern, std::size_t start, unsigned char c)
{
    std::size_t at = start + 1;
    bool negated = false;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        negated = true;
        ++at;
    }
    bool found = false;
    bool first = true;
    auto member = [&](std::size_t& position) {
        if (pattern[position] == '\\' && position + 1 < pattern.size())
            ++position;
        return static_cast<unsigned char>(pattern[position++]);
    };
    while (at < pattern.size()) {
        if (pattern[at] == ']' && !first)
            return Element{found != negated, at + 1};
        first = false;
        const unsigned char low = member(at);
        unsigned char high = low;
        if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
            ++at;
            high = member(at);
        }
        found = found || (low <= c && c <= high);
    }
    return std::nullopt;
}

Element match_one(std::string_view pattern, std::size_t at, unsigned char c)
{
    switch (pattern[at]) {
    case '?':
        return {true, at + 1};
    case '\\':
        if (at + 1 < pattern.size())
            return {static_cast<unsigned char>(pattern[at + 1]) == c, at + 2};
        break;
    case '[':
        if (auto set = match_set(pattern, at, c))
            return *set;
        break;
    default:
        break;
    }
    return {static_cast<unsigned char>(pattern[at]) == c, at + 1};
}

} // namespace

bool glob_matches(const std::string& pattern_text, std::string_view subject)
{
    const std::string_view pattern = pattern_text;
    constexpr std::size_t none = std::string_view::npos;
    std::size_t p = 0;
    std::size_t s = 0;
    std::size_t star = none;    // the pattern just after the last "*"
    std::size_t star_at = 0;    // where in the subject that "*" stops taking characters
    while (s < subject.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            star_at = s;
            continue;
        }
        if (p < pattern.size()) {
            if (auto one = match_one(pattern, p, static_cast<unsigned char>(subject[s])); one.matched) {
                p = one.next;
                ++s;
                continue;
            }
        }
        if (star == none)
            return false;
        p = star;
        s = ++star_at;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace orvane
