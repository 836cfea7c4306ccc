#pragma once

#include "host/installer_launcher.hpp"

namespace orvane::gtk {

// Linux releases: the updater replaces the program file or hands a Debian package to the
// desktop's package installer (FileHandlers), so it needs only the private folder here. No
// Windows installer is started on this system. Any thread.
class LinuxInstallerLauncher final : public InstallerLauncher {
public:
    std::string_view release_target() const override { return "linux"; }
    // A folder of mode 0700 (mkdtemp) under the system's temporary folder.
    Result<std::filesystem::path> create_private_folder() override;
    Result<std::filesystem::path> system_program_folder() override;
    Result<void> start_installer(const std::filesystem::path& program, const std::string& command_line) override;
};

} // namespace orvane::gtk
