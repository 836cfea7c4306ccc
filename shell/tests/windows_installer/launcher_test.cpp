// The updater's hand-over to an NSIS installer on Windows, with the real parts: the
// launcher's private folder, the installer's command line from the update layer, the
// installer built around the stand-in program, and that program started again by the
// installer with the forwarded arguments, as CommandLineToArgvW reads them.
//   launcher_test.exe <setup.exe built around stand_in_program.exe> [quiet|passive]
// (quiet unless told: the passive installer shows its progress, so it needs a display)
// Exit code 0 when every check passed; the failures are printed.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windows/installer_launcher.hpp"
#include "platform/windows/wide_text.hpp"
#include "update/installer_command.hpp"

namespace {

using orvane::windows::to_utf8;
using orvane::windows::to_wide;

int failures = 0;

void check(bool passed, const std::string& what)
{
    if (!passed) {
        ++failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

std::string utf8_path(const std::filesystem::path& path)
{
    return to_utf8(path.native());
}

std::optional<std::string> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::wstring(argv[2]) != L"quiet" && std::wstring(argv[2]) != L"passive")) {
        std::printf("usage: launcher_test.exe <setup.exe> [quiet|passive]\n");
        return 2;
    }
    const auto mode = argc == 3 && std::wstring(argv[2]) == L"passive" ? orvane::WindowsInstallMode::passive
                                                                        : orvane::WindowsInstallMode::quiet;
    orvane::windows::WindowsInstallerLauncher launcher;
    check(launcher.release_target() == "windows", "the release target is windows");

    auto system = launcher.system_program_folder();
    check(system && ::GetFileAttributesW((*system / L"msiexec.exe").c_str()) != INVALID_FILE_ATTRIBUTES,
          "msiexec.exe is in the system folder");

    auto first = launcher.create_private_folder();
    auto second = launcher.create_private_folder();
    check(first && second && *first != *second, "every private folder is a new one");
    if (!first || !second) {
        std::printf("FAILED: no private folder: %s\n", (first ? second : first).error().message.c_str());
        return 1;
    }
    check(std::filesystem::is_directory(*first) && std::filesystem::is_empty(*first), "a private folder is empty");
    // Not checked here: the folder's access list. Wine keeps no security descriptor of a file
    // on the build machine's file systems and answers one of its own making.

    const auto installer = *first / L"tarnwell-orvane-installer.exe";
    check(::CopyFileW(argv[1], installer.c_str(), TRUE), "the installer is copied into the private folder");
    const auto record = *second / L"arguments";
    ::SetEnvironmentVariableW(L"ORVANE_STAND_IN_RECORD", record.c_str());

    // The arguments the program was started with, forwarded through the installer.
    const std::vector<std::string> forwarded = {
        "tarnwell-orvane://localhost/12/alarm?x=1&y=2", "two words", "", "say \"hi\"", "end\\", "C:\\my path\\",
        "a\\\\\"b", "Einsätze", "/S"};
    const auto command = orvane::update::installer_command(orvane::update::WindowsInstaller::nsis,
                                                           mode, utf8_path(installer),
                                                           forwarded, utf8_path(*system));
    auto started = launcher.start_installer(std::filesystem::path(to_wide(command.program)), command.command_line);
    check(started.has_value(), "the installer starts");
    if (!started) {
        std::printf("FAILED: %s\n", started.error().message.c_str());
        return 1;
    }
    // The installer installs without a question and starts the program, which records its
    // arguments.
    std::optional<std::string> recorded;
    for (int round = 0; round < 600 && !(recorded = read_file(record)); ++round)
        ::Sleep(100);
    check(recorded.has_value(), "the installer started the program within 60 s");
    if (recorded) {
        std::vector<std::string> arguments;
        std::size_t at = 0;
        for (std::size_t end; (end = recorded->find('\0', at)) != std::string::npos; at = end + 1)
            arguments.push_back(recorded->substr(at, end - at));
        check(arguments == forwarded, "the program gets the forwarded arguments as they were");
        for (std::size_t i = 0; i < arguments.size(); ++i)
            std::printf("  argument %zu: [%s]\n", i, arguments[i].c_str());
    }

    auto refused = launcher.start_installer(*first / L"missing.exe", "\"missing.exe\"");
    check(!refused && refused.error().message.find("missing.exe") != std::string::npos,
          "a missing installer fails with its name");
    std::printf(failures ? "%d check(s) failed\n" : "all checks passed\n", failures);
    return failures ? 1 : 0;
}
