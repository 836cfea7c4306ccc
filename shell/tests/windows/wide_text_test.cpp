/*
 * Runs one table of UTF-8 and UTF-16 pairs through to_wide, and back through to_utf8 for the rows
 * that lose nothing. Malformed input is expected to turn into U+FFFD rather than into an error.
 */
#include <gtest/gtest.h>

#include "platform/windows/wide_text.hpp"

namespace orvane::windows {
namespace {

TEST(WideText, ConvertsBothWaysAndReplacesWhatIsNotText)
{
    struct Case {
        const char* behaviour;
        std::string utf8;
        std::wstring utf16;
        // False where U+FFFD came in: the original bytes cannot be recovered from it, so only
        // to_wide is checked.
        bool round_trip;
    };
    const Case cases[] = {
        {"empty", "", L"", true},
        {"ASCII", "C:\\Users\\a", L"C:\\Users\\a", true},
        {"Latin and CJK", "Grüße 日本", L"Gr\u00fc\u00dfe \u65e5\u672c", true},
        {"outside the basic plane", "\xF0\x9F\x98\x80", L"\xD83D\xDE00", true},
        {"a zero inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3), true},
        {"a stray byte", "a\xFF" "b", L"a\uFFFDb", false},
        {"an overlong form", "\xC0\xAF", L"\uFFFD\uFFFD", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(to_wide(c.utf8), c.utf16);
        if (c.round_trip) {
            EXPECT_EQ(to_utf8(c.utf16), c.utf8);
        }
    }
    // An unpaired surrogate is no text either.
    EXPECT_EQ(to_utf8(std::wstring(L"a\xD800" L"b")), "a\xEF\xBF\xBD" "b");
}

} // namespace
} // namespace orvane::windows
