#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"

namespace orvane::update {

// What a verified release is, and so how it is installed.
enum class ReleaseKind {
    program,        // Linux: the program file itself, which replaces the running program's file
    debian_package, // Linux: handed to the desktop's handler for Debian packages
    nsis_installer, // Windows: an installer program (a Windows executable), started with the update's arguments
    msi_package,    // Windows: a Windows Installer package, handed to msiexec.exe
};

struct RecognisedRelease {
    ReleaseKind kind = ReleaseKind::program;
    std::string bytes; // the program or installer (unpacked from a ZIP), or the whole package
};

// Recognises a downloaded release for the system named by `target` (the platform key's
// target half). "linux": an ELF executable for this machine is the program; a ZIP archive
// must hold the program as an entry named program_name (in any folder), which must be such
// an executable; an ar archive that starts with "debian-binary" is a Debian package.
// "windows": a Windows executable (PE image, x86 or x86-64, not a DLL) is an NSIS installer;
// a compound file whose root is a Windows Installer database is an MSI package; a ZIP archive
// must hold the installer as its first entry whose name ends in ".exe" or ".msi" (any case,
// in any folder), whose contents must be of that kind. Anything else, and every release for
// another target, fails with "invalid updater binary format" (a ZIP without a usable program
// or installer with that text and the reason). Any thread.
Result<RecognisedRelease> recognise_release(std::string_view bytes, std::string_view target,
                                            std::string_view program_name);

// Whether the bytes are a Linux program for the machine this program was built for: an ELF
// executable (or position-independent executable).
bool is_native_executable(std::string_view bytes);

// Whether the bytes are a Windows executable image for x86 or x86-64 (not a DLL).
bool is_windows_executable(std::string_view bytes);

// Whether the bytes are a compound file whose root storage is a Windows Installer package.
bool is_windows_installer_package(std::string_view bytes);

} // namespace orvane::update
