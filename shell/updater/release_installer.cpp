#include "updater/release_installer.hpp"

#include <system_error>

#include "core/atomic_file.hpp"
#include "core/log.hpp"
#include "core/path_text.hpp"
#include "update/installer_command.hpp"
#include "update/program_replacement.hpp"
#include "update/update_identity.hpp"

namespace orvane::updater {

namespace {

constexpr std::string_view debian_package_type = "application/vnd.debian.binary-package";

void remove_folder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

Result<InstallOutcome> ReleaseInstaller::install(std::string_view release,
                                                const update::SemanticVersion& version) const
{
    auto recognised =
        update::recognise_release(release, host_.installer_launcher().release_target(), update::program_name);
    if (!recognised)
        return std::unexpected(recognised.error());
    switch (recognised->kind) {
    case update::ReleaseKind::program:
        return replace_program(recognised->bytes);
    case update::ReleaseKind::debian_package:
        return hand_over_package(recognised->bytes, version);
    case update::ReleaseKind::nsis_installer:
    case update::ReleaseKind::msi_package:
        return start_windows_installer(*recognised);
    }
    return fail(ErrorKind::internal, "a release of an unknown kind");
}

Result<InstallOutcome> ReleaseInstaller::replace_program(std::string_view program) const
{
    const auto& file = host_.program_file();
    if (file.empty())
        return fail(ErrorKind::not_found, "the program's own file is unknown, so the update cannot replace it");
    if (auto replaced = update::replace_program_file(file, program); !replaced)
        return std::unexpected(replaced.error());
    log::info("the program file {} was replaced by the update", path_to_utf8(file));
    return InstallOutcome::program_replaced;
}

Result<InstallOutcome> ReleaseInstaller::hand_over_package(std::string_view package,
                                                          const update::SemanticVersion& version) const
{
    auto installer = host_.file_handlers().default_program(debian_package_type);
    if (!installer)
        return fail(installer.error().kind, "cannot install the update: no program is set up to install Debian "
                                            "packages on this desktop (" + installer.error().message + ")");
    // Before the hand-over: the program ends right after it and must find the record at its
    // next start, or a package the user does not install would be handed over at every start.
    if (auto recorded = record_.remember(version); !recorded)
        return fail(recorded.error().kind, "cannot install the update: the hand-over cannot be recorded (" +
                                               recorded.error().message + ")");
    auto folder = host_.installer_launcher().create_private_folder();
    if (!folder)
        return std::unexpected(folder.error());
    const auto file = *folder / (std::string(update::program_name) + "-update.deb");
    auto written = write_file_atomically(file, package);
    if (written)
        written = host_.file_handlers().open_with_default_program(debian_package_type, file);
    if (!written) {
        remove_folder(*folder);
        return std::unexpected(written.error());
    }
    log::info("the update {} was handed to {}", path_to_utf8(file), *installer);
    return InstallOutcome::package_handed_over;
}

Result<InstallOutcome> ReleaseInstaller::start_windows_installer(const update::RecognisedRelease& installer) const
{
    auto& launcher = host_.installer_launcher();
    const bool package = installer.kind == update::ReleaseKind::msi_package;
    std::string system_folder;
    if (package) {
        auto found = launcher.system_program_folder();
        if (!found)
            return fail(found.error().kind, "cannot install the update: no system folder with msiexec.exe (" +
                                                found.error().message + ")");
        system_folder = path_to_utf8(*found);
    }
    auto folder = launcher.create_private_folder();
    if (!folder)
        return std::unexpected(folder.error());
    const auto file = *folder / (std::string(update::program_name) + (package ? "-installer.msi" : "-installer.exe"));
    const auto arguments = host_.arguments();
    const auto command = update::installer_command(
        package ? update::WindowsInstaller::msi : update::WindowsInstaller::nsis,
        host_.config().updater.windows_install_mode, path_to_utf8(file),
        arguments.empty() ? arguments : arguments.subspan(1), system_folder);
    auto started = write_file_atomically(file, installer.bytes);
    if (started)
        started = launcher.start_installer(std::filesystem::path(std::u8string(command.program.begin(), command.program.end())),
                                           command.command_line);
    if (!started) {
        remove_folder(*folder);
        return fail(started.error().kind, "cannot install the update: " + started.error().message);
    }
    // Not the command line: the forwarded arguments may be a sign-in answer.
    log::info("the update installer {} was started", command.program);
    return InstallOutcome::installer_started;
}

} // namespace orvane::updater
