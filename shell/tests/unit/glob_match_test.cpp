/*
 * The tests hold glob_matches to the rules of fnmatch without flags, first with a table of small
 * patterns, then with a subject of a million characters that would expose deep recursion or
 * runaway backtracking.
 */
#include <gtest/gtest.h>

#include "core/glob_match.hpp"

namespace orvane {
namespace {

// What fnmatch without flags answers: the same table holds for both systems' forms.
TEST(GlobMatch, FollowsFnmatchWithoutFlags)
{
    struct Case {
        const char* pattern;
        const char* subject;
        bool matches;
    };
    // The pattern "*a*a*a*a*a*b" against a run of "a" is the costly case for naive backtracking:
    // each star could end at many places, and all combinations fail for want of a "b".
    const Case cases[] = {
        {"https://*", "https://example.org/a/b?c", true},
        {"https://*", "http://example.org/", false},
        {"http*", "https", true},
        {"http*", "http", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"https://*.example.org/*", "https://api.example.org/v1", true},
        {"https://*.example.org/*", "https://example.org/v1", false},
        {"https://*.example.org/*", "https://evil.org/.example.org/", true}, // "*" takes "/" too
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"[abc]x", "bx", true},
        {"[abc]x", "dx", false},
        {"[!abc]x", "dx", true},
        {"[!abc]x", "ax", false},
        {"[^abc]x", "dx", true},
        {"[a-c]", "b", true},
        {"[a-c]", "d", false},
        {"[]a]", "]", true},
        {"[a-]", "-", true},
        {"[", "[", true},       // no closing bracket: a plain "["
        {"[abc", "[abc", true},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"a\\?", "a?", true},
        {"a\\?", "ab", false},
        {"[\\]]", "]", true},
        {"*.json", "store.json", true},
        {"*.json", "store.json.tmp", false},
    };
    for (const auto& [pattern, subject, matches] : cases)
        EXPECT_EQ(glob_matches(pattern, subject), matches) << "\"" << pattern << "\" against \"" << subject << "\"";
}

TEST(GlobMatch, ALongSubjectNeitherRecursesNorTakesLong)
{
    const std::string subject = "https://example.org/" + std::string(1 << 20, 'a');
    // The last "a" of the pattern has to meet the last of 1,048,576 in the subject, so the star
    // must move past all the earlier ones.
    EXPECT_TRUE(glob_matches("https://*a", subject));
    EXPECT_FALSE(glob_matches("https://*b*c", subject));
}

} // namespace
} // namespace orvane
