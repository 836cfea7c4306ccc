#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/shell_config.hpp"
#include "core/windows_command_line.hpp"

namespace orvane::update {

// The kinds of Windows installer a release can be.
enum class WindowsInstaller {
    nsis, // an NSIS installer program
    msi,  // a Windows Installer package, installed by the system's msiexec.exe
};

// The program to start for an installer and its whole command line.
struct InstallerCommand {
    std::string program;      // a Windows path, UTF-8
    std::string command_line; // the quoted program path, then the arguments, separated by spaces
};

// How an update starts a downloaded installer (`installer_file`, a Windows path):
// - NSIS: the installer itself, with the install mode's arguments ("/P" "/R" passive, "/S"
//   "/R" quiet, none for basic_ui), then "/UPDATE", "/ARGS" and the running program's own
//   arguments (without its path), which the installer hands to the program it starts again;
// - MSI: "msiexec.exe" in `system_folder` with "/i", the package, the mode's argument
//   ("/passive", "/quiet" or "/qb+") and "/norestart" (a control station is never restarted
//   by an update); the program's arguments do not reach the program through a package.
InstallerCommand installer_command(WindowsInstaller kind, WindowsInstallMode mode, std::string_view installer_file,
                                   std::span<const std::string> program_arguments, std::string_view system_folder);

} // namespace orvane::update
