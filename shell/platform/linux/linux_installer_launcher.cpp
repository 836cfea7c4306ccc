#include "platform/linux/linux_installer_launcher.hpp"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace orvane::gtk {

Result<std::filesystem::path> LinuxInstallerLauncher::create_private_folder()
{
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error)
        return fail(ErrorKind::io, "no temporary folder: " + error.message());
    std::string pattern = (base / "tarnwell-orvane-update-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return fail(ErrorKind::io, "cannot create a temporary folder in " + base.string() + ": " +
                                       std::generic_category().message(errno));
    return std::filesystem::path(pattern);
}

Result<std::filesystem::path> LinuxInstallerLauncher::system_program_folder()
{
    return std::filesystem::path("/usr/bin");
}

Result<void> LinuxInstallerLauncher::start_installer(const std::filesystem::path& program, const std::string&)
{
    return fail(ErrorKind::platform, "cannot start " + program.string() + ": Windows installers do not run here");
}

} // namespace orvane::gtk
