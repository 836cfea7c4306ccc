#pragma once

#include <string_view>

#include "core/error.hpp"
#include "host/service.hpp"
#include "update/hand_over_record.hpp"
#include "update/release_format.hpp"
#include "update/semantic_version.hpp"

namespace orvane::updater {

// What installing a release did.
enum class InstallOutcome {
    program_replaced,       // the program file is new; this process goes on with the old one
    package_handed_over,    // the desktop's package installer has the release; the program should end
    installer_started,      // a Windows installer runs with the release; the program should end
};

// Installs a downloaded and verified release on this machine, by its format:
// - the program itself (an ELF file, or a ZIP holding "tarnwell-orvane"): replaces the
//   program's file in place, as the host resolved it at start; a file the user cannot
//   replace fails with the reason and leaves it as it was;
// - a Debian package: looks up the desktop's default program for Debian packages first
//   (none: fails, nothing written), records that `version` was handed over (a record that
//   cannot be written fails the install, nothing handed over), writes the package into a
//   new private temporary folder and starts that program with it;
// - a Windows installer (an NSIS installer program, an MSI package, or a ZIP holding one):
//   writes it into a new private temporary folder as "tarnwell-orvane-installer.exe" (or
//   ".msi") and starts it (an MSI through the system's msiexec.exe) with the arguments of
//   update/installer_command.hpp in the configured install mode, forwarding the program's
//   own arguments; a start that fails removes the folder;
// - anything else: "invalid updater binary format".
// Which formats are known is the host's release target: Linux's, or Windows'.
// Any thread.
class ReleaseInstaller {
public:
    ReleaseInstaller(ServiceHost& host, const update::HandOverRecord& record) : host_(host), record_(record) {}

    Result<InstallOutcome> install(std::string_view release, const update::SemanticVersion& version) const;

private:
    Result<InstallOutcome> replace_program(std::string_view program) const;
    Result<InstallOutcome> hand_over_package(std::string_view package, const update::SemanticVersion& version) const;
    Result<InstallOutcome> start_windows_installer(const update::RecognisedRelease& installer) const;

    ServiceHost& host_;
    const update::HandOverRecord& record_;
};

} // namespace orvane::updater
