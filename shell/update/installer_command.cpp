/*
 * Builds the program path and command line that start a downloaded installer. mode_arguments
 * chooses the switches for the installer's kind and mode, installer_command adds the rest around
 * them, and windows_command_line joins them behind the program path.
 */
#include "update/installer_command.hpp"

#include <vector>

namespace orvane::update {

namespace {

std::vector<std::string> mode_arguments(WindowsInstaller kind, WindowsInstallMode mode)
{
    switch (mode) {
    case WindowsInstallMode::passive:
        return kind == WindowsInstaller::nsis ? std::vector<std::string>{"/P", "/R"}
                                              : std::vector<std::string>{"/passive"};
    case WindowsInstallMode::quiet:
        return kind == WindowsInstaller::nsis ? std::vector<std::string>{"/S", "/R"} : std::vector<std::string>{"/quiet"};
    case WindowsInstallMode::basic_ui:
        return kind == WindowsInstaller::nsis ? std::vector<std::string>{} : std::vector<std::string>{"/qb+"};
    }
    return {};
}

} // namespace

InstallerCommand installer_command(WindowsInstaller kind, WindowsInstallMode mode, std::string_view installer_file,
                                   std::span<const std::string> program_arguments, std::string_view system_folder)
{
    auto arguments = mode_arguments(kind, mode);
    if (kind == WindowsInstaller::nsis) {
        // The program's arguments come last, right behind "/ARGS": quiet mode with the argument
        // "x" gives /S /R /UPDATE /ARGS x.
        arguments.insert(arguments.end(), {"/UPDATE", "/ARGS"});
        arguments.insert(arguments.end(), program_arguments.begin(), program_arguments.end());
        return {std::string(installer_file), windows_command_line(installer_file, arguments)};
    }
    std::string msiexec(system_folder);
    // "C:\Windows\System32" gets a separator, a folder that ends in one is left alone, and an
    // empty folder gives the bare "msiexec.exe".
    if (!msiexec.empty() && !msiexec.ends_with('\\') && !msiexec.ends_with('/'))
        msiexec += '\\';
    msiexec += "msiexec.exe";
    // Put in front of the mode's switch, so that the package directly follows "/i": /i, package,
    // /quiet, /norestart.
    arguments.insert(arguments.begin(), {"/i", std::string(installer_file)});
    arguments.emplace_back("/norestart");
    return {msiexec, windows_command_line(msiexec, arguments)};
}

} // namespace orvane::update
