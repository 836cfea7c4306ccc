#pragma once

#include "host/installer_launcher.hpp"

namespace orvane::windows {

// Starts a downloaded update installer on Windows. Any thread.
class WindowsInstallerLauncher final : public InstallerLauncher {
public:
    std::string_view release_target() const override { return "windows"; }
    // A new folder "tarnwell-orvane-update-<random>" in the user's temporary folder whose
    // access list (protected from the parent's) grants the user and the system account alone.
    Result<std::filesystem::path> create_private_folder() override;
    // GetSystemDirectoryW: the System32 folder of the Windows folder.
    Result<std::filesystem::path> system_program_folder() override;
    // CreateProcessW with the program's path as the application name (no search, no shell),
    // the installer's folder as the working folder, no inherited handles, shown normally. An
    // installer whose manifest asks for elevation is started by the shell's runas verb on the
    // same file and parameters instead, so that Windows asks the user for consent.
    Result<void> start_installer(const std::filesystem::path& program, const std::string& command_line) override;
};

} // namespace orvane::windows
