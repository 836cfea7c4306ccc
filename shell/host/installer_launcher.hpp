#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace orvane {

// What the updater needs from the system to hand a release over to an installer program.
// Implemented by the platform backend; any thread.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    // The target half of the update manifest's platform key for this system ("linux",
    // "windows"): which releases the updater asks for, and which formats it installs.
    virtual std::string_view release_target() const = 0;
    // A new, empty folder under the system's temporary folder that only this user (and the
    // system itself) can open, for a downloaded installer.
    virtual Result<std::filesystem::path> create_private_folder() = 0;
    // The folder of the system's own programs, where its package installer is (on Windows
    // the System32 folder of the Windows folder).
    virtual Result<std::filesystem::path> system_program_folder() = 0;
    // Starts the program file itself, with no shell or search path in between, with the whole
    // command line as Windows programs read it (the program's quoted path first, then the
    // arguments, each quoted by the command-line rules, separated by spaces), its window shown
    // normally, and does not wait for it. Fails where the system starts no such programs.
    virtual Result<void> start_installer(const std::filesystem::path& program, const std::string& command_line) = 0;
};

} // namespace orvane
