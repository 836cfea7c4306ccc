#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"

namespace orvane::update {

// What a verified release is on Linux, and so how it is installed.
enum class ReleaseKind {
    program,        // the program file itself: replaces the running program's file
    debian_package, // handed to the desktop's handler for Debian packages
};

struct RecognisedRelease {
    ReleaseKind kind = ReleaseKind::program;
    std::string bytes; // the program file (unpacked from a ZIP), or the whole package
};

// Recognises a downloaded release: an ELF executable for this machine is the program; a
// ZIP archive must hold the program as an entry named program_name (in any folder), which
// must be such an executable; an ar archive that starts with "debian-binary" is a Debian
// package. Anything else fails with "invalid updater binary format" (a ZIP without a usable
// program with that text and the reason). Any thread.
Result<RecognisedRelease> recognise_release(std::string_view bytes, std::string_view program_name);

// Whether the bytes are an executable for the machine and system this program was built for:
// on Linux an ELF executable (or position-independent executable), on Windows a PE32+
// program (no DLL) for x86-64.
bool is_native_executable(std::string_view bytes);

} // namespace orvane::update
