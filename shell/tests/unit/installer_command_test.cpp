/*
 * Checks the command lines that start a Windows installer, by comparing them with exact expected
 * text and by splitting them again as Windows would. One test quotes single arguments and passes
 * the result through read_back, so the text and its meaning are verified separately. The other two
 * build whole commands for an NSIS installer and for an MSI package, in three modes each; the NSIS
 * one also goes through read_back. Only strings are compared, and no process is started.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/installer_command.hpp"

namespace orvane::update {
namespace {

// The arguments after the program's path, read back by the rules that CommandLineToArgvW and
// the C runtime document: 2n backslashes before a quotation mark are n backslashes and the
// mark opens or closes a quoted part, 2n+1 are n backslashes and a literal mark, backslashes
// before anything else are themselves; outside a quoted part spaces and tabs end an argument.
std::vector<std::string> read_back(std::string_view line)
{
    std::vector<std::string> arguments;
    std::size_t at = 0;
    auto skip_blanks = [&] {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
    };
    skip_blanks();
    while (at < line.size()) {
        std::string argument;
        bool quoted = false;
        // A blank ends the argument only outside a quoted part. The increment steps over the
        // character that the body has just handled, so each path through the body must leave `at`
        // on that character.
        for (; at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t')); ++at) {
            // The run is counted before anything is added, because its meaning depends on the
            // character after it.
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == '\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == '"') {
                // Three backslashes and a mark give 3 / 2 = 1 backslash and, since 3 is odd, a
                // literal mark. Four give two backslashes, and the mark then switches quoting on
                // or off.
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1)
                    argument += '"';
                else
                    quoted = !quoted;
            } else {
                argument.append(backslashes, '\\');
                // Backslashes that end the line have no character after them, so reading line[at]
                // here would go past the end.
                if (at == line.size())
                    break;
                if (!quoted && (line[at] == ' ' || line[at] == '\t')) {
                    --at; // the blank ends the argument below
                    continue;
                }
                argument += line[at];
            }
        }
        // An argument is kept even when it is empty, which is how a bare pair of quotation marks
        // yields one empty argument.
        arguments.push_back(std::move(argument));
        skip_blanks();
    }
    return arguments;
}

// The exact text shows that quotation marks are added only where they are needed, which reading
// back alone could not tell: `C:\path\` stays bare, although a quoted form would read back equally
// well.
TEST(InstallerCommand, QuotesEachArgumentSoThatWindowsReadsItBack)
{
    // Inside a quoted argument, n backslashes before a literal mark become 2n + 1: one becomes
    // three, two become five. Those before the closing mark are doubled, so `C:\my path\` ends in
    // two; with one, the closing mark would be read as literal and the argument would never close.
    const struct {
        const char* name;
        std::string argument;
        std::string quoted;
    } cases[] = {
        {"a deep link", "tarnwell-orvane://callback?code=a&state=b", "tarnwell-orvane://callback?code=a&state=b"},
        {"a switch", "/P", "/P"},
        {"nothing", "", "\"\""},
        {"a space", "two words", "\"two words\""},
        {"a tab", "tab\there", "\"tab\there\""},
        {"a line feed", "two\nlines", "\"two\nlines\""},
        {"quotation marks", "say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a quotation mark alone", "\"", "\"\\\"\""},
        {"backslashes before nothing special", "C:\\path\\", "C:\\path\\"},
        {"a network path", "\\\\server\\share", "\\\\server\\share"},
        {"backslashes before the closing mark", "C:\\my path\\", "\"C:\\my path\\\\\""},
        {"a backslash before a quotation mark", "a\\\"b", "\"a\\\\\\\"b\""},
        {"two backslashes before a quotation mark", "a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"backslashes inside a quoted argument", "a b\\c", "\"a b\\c\""},
        {"letters beyond ASCII", "tarnwell-orvane://localhost/12/Einsätze", "tarnwell-orvane://localhost/12/Einsätze"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.name;
        const auto back = read_back(quote_windows_argument(c.argument));
        // Comparing with a list of one element also catches an argument that splits in two or,
        // when empty, vanishes.
        EXPECT_EQ(back, std::vector<std::string>{c.argument}) << c.name;
    }
}

// The mode decides the switches in front: /P /R for passive, /S /R for quiet and neither for
// basic_ui. /UPDATE and /ARGS follow in each case, with the program's own arguments last, and
// /ARGS stays even when there are none.
TEST(InstallerCommand, ForwardsTheProgramsArgumentsToAnNsisInstallerInEachMode)
{
    const std::string installer = "C:\\Users\\Anna Berg\\AppData\\Local\\Temp\\tarnwell-orvane-update-1a2b\\"
                                  "tarnwell-orvane-installer.exe";
    const std::string program = "\"" + installer + "\"";
    // The last case mixes the quoting rules: the empty argument becomes a pair of marks, `end\`
    // stays bare, and the final backslash of `say "hi"\` is doubled because a closing mark follows
    // it.
    const struct {
        const char* name;
        WindowsInstallMode mode;
        std::vector<std::string> own_arguments;
        std::string command_line;
        std::vector<std::string> read;
    } cases[] = {
        {"passive with a deep link", WindowsInstallMode::passive, {"tarnwell-orvane://localhost/12/alarm"},
         program + " /P /R /UPDATE /ARGS tarnwell-orvane://localhost/12/alarm",
         {"/P", "/R", "/UPDATE", "/ARGS", "tarnwell-orvane://localhost/12/alarm"}},
        {"quiet without arguments", WindowsInstallMode::quiet, {}, program + " /S /R /UPDATE /ARGS",
         {"/S", "/R", "/UPDATE", "/ARGS"}},
        {"the installer's own pages, awkward arguments", WindowsInstallMode::basic_ui,
         {"", "two words", "end\\", "say \"hi\"\\"},
         program + " /UPDATE /ARGS \"\" \"two words\" end\\ \"say \\\"hi\\\"\\\\\"",
         {"/UPDATE", "/ARGS", "", "two words", "end\\", "say \"hi\"\\"}},
    };
    for (const auto& c : cases) {
        const auto command = installer_command(WindowsInstaller::nsis, c.mode, installer, c.own_arguments,
                                               "C:\\Windows\\system32");
        EXPECT_EQ(command.program, installer) << c.name;
        EXPECT_EQ(command.command_line, c.command_line) << c.name;
        // This must hold before the next line cuts off the program by its length, so a failure
        // ends the test here.
        ASSERT_TRUE(command.command_line.starts_with(program + " ")) << c.name;
        // The program is removed first because Windows reads the first item of a command line by
        // other rules, without backslash escapes. read_back skips the blank that is left in front.
        EXPECT_EQ(read_back(std::string_view(command.command_line).substr(program.size())), c.read) << c.name;
    }
}

TEST(InstallerCommand, HandsAnMsiPackageToTheSystemsMsiexecInEachMode)
{
    const std::string package = "C:\\Users\\Anna Berg\\AppData\\Local\\Temp\\u\\tarnwell-orvane-installer.msi";
    const struct {
        const char* name;
        WindowsInstallMode mode;
        // Given with or without a trailing backslash, the folder must lead to the same path, with
        // exactly one separator before msiexec.exe.
        std::string system_folder;
        std::string mode_argument;
    } cases[] = {
        {"passive", WindowsInstallMode::passive, "C:\\Windows\\system32", "/passive"},
        {"quiet", WindowsInstallMode::quiet, "C:\\Windows\\system32", "/quiet"},
        {"basic pages, a folder with its separator", WindowsInstallMode::basic_ui, "C:\\Windows\\system32\\", "/qb+"},
    };
    for (const auto& c : cases) {
        const auto command =
            installer_command(WindowsInstaller::msi, c.mode, package, std::vector<std::string>{"tarnwell-orvane://x"},
                              c.system_folder);
        EXPECT_EQ(command.program, "C:\\Windows\\system32\\msiexec.exe") << c.name;
        EXPECT_EQ(command.command_line, "\"C:\\Windows\\system32\\msiexec.exe\" /i \"" + package + "\" " +
                                            c.mode_argument + " /norestart")
            << c.name;
    }
}

} // namespace
} // namespace orvane::update
