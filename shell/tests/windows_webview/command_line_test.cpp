/*
 * Checks the joining of arguments into a command line against CommandLineToArgvW: each list goes
 * through command_line_of and must come back from read_back unchanged. The other tests pin the
 * exact quoted text and the first of the running process's own arguments.
 */
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/command_line.hpp"
#include "platform/windows/wide_text.hpp"

namespace orvane::windows {
namespace {

// What Windows itself reads from a command line.
std::vector<std::string> read_back(const std::wstring& line)
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(to_utf8(arguments[i]));
    // The array and its strings are one allocation, released together, so the strings are copied
    // out first.
    LocalFree(arguments);
    return result;
}

TEST(CommandLine, RestartArgumentsReadBackUnchanged)
{
    const std::vector<std::vector<std::string>> cases{
        {R"(C:\Program Files\Tarnwell Orvane\tarnwell-orvane.exe)"},
        {R"(C:\x\tarnwell-orvane.exe)", "tarnwell-orvane://callback?code=c0de&state=s%2B1"},
        {R"(C:\x\p.exe)", "", "two words", "tab\there"},
        {R"(C:\x\p.exe)", R"(say "hi")", R"(ends\)", R"(ends\\)", R"(\\server\share\)", R"(a\\"b)"},
        {R"(C:\x\p.exe)", "--flag", "tarnwell-orvane://x|y", "Grüße ✓"},
    };
    for (const auto& arguments : cases)
        EXPECT_EQ(read_back(command_line_of(arguments)), arguments) << to_utf8(command_line_of(arguments));
}

TEST(CommandLine, PlainArgumentsStayUnquoted)
{
    EXPECT_EQ(quote_argument(L"tarnwell-orvane://callback"), L"tarnwell-orvane://callback");
    EXPECT_EQ(quote_argument(L""), L"\"\"");
    // The space calls for quotes, and the backslash before the closing quote is doubled, as a
    // single one would escape that quote.
    EXPECT_EQ(quote_argument(LR"(a b\)"), LR"("a b\\")");
}

TEST(CommandLine, ProcessArgumentsStartWithTheProgram)
{
    const auto arguments = process_arguments();
    ASSERT_FALSE(arguments.empty());
    // Only the file names are compared, because the program may have been started by a relative
    // path.
    EXPECT_EQ(std::filesystem::path(to_wide(arguments.front())).filename(), running_program_file().filename());
}

} // namespace
} // namespace orvane::windows
