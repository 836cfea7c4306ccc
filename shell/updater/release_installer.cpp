#include "updater/release_installer.hpp"

#include <system_error>

#include "core/atomic_file.hpp"
#include "core/log.hpp"
#include "core/path_text.hpp"
#include "core/temporary_folder.hpp"
#include "update/program_replacement.hpp"
#include "update/release_format.hpp"
#include "update/update_identity.hpp"

namespace orvane::updater {

namespace {

constexpr std::string_view debian_package_type = "application/vnd.debian.binary-package";

} // namespace

Result<InstallOutcome> ReleaseInstaller::install(std::string_view release,
                                                const update::SemanticVersion& version) const
{
    auto recognised = update::recognise_release(release, update::program_name);
    if (!recognised)
        return std::unexpected(recognised.error());
    if (recognised->kind == update::ReleaseKind::debian_package)
        return hand_over_package(recognised->bytes, version);
    return replace_program(recognised->bytes);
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
    auto folder = create_private_temporary_folder("tarnwell-orvane-update-");
    if (!folder)
        return std::unexpected(folder.error());
    const auto file = *folder / (std::string(update::program_name) + "-update.deb");
    auto written = write_file_atomically(file, package);
    if (written)
        written = host_.file_handlers().open_with_default_program(debian_package_type, file);
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove_all(*folder, ignored);
        return std::unexpected(written.error());
    }
    log::info("the update {} was handed to {}", path_to_utf8(file), *installer);
    return InstallOutcome::package_handed_over;
}

} // namespace orvane::updater
