/*
 * Gives callers a private folder and the fixed program folder, and refuses to start any installer.
 */
#include "platform/linux/linux_installer_launcher.hpp"

#include "core/temporary_folder.hpp"

namespace orvane::gtk {

Result<std::filesystem::path> LinuxInstallerLauncher::create_private_folder()
{
    return create_private_temporary_folder("tarnwell-orvane-update-");
}

Result<std::filesystem::path> LinuxInstallerLauncher::system_program_folder()
{
    return std::filesystem::path("/usr/bin");
}

Result<void> LinuxInstallerLauncher::start_installer(const std::filesystem::path& program, const std::string&)
{
    // The command line goes unused: the refusal comes back as a failed Result naming the program,
    // and no process is started.
    return fail(ErrorKind::platform, "cannot start " + program.string() + ": Windows installers do not run here");
}

} // namespace orvane::gtk
