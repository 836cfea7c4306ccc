#pragma once

#include <string>

#include "core/json.hpp"

namespace orvane {

// What the page learns about the operating system; never the host name.
struct OsValues {
    std::string eol;           // "\n"; "\r\n" on Windows
    std::string type;          // "linux"; "windows"
    std::string platform;      // "linux"; "windows"
    std::string family;        // "unix"; "windows"
    std::string version;       // the kernel release, e.g. "6.1.0-18-amd64"; Windows's, e.g. "10.0.19045"
    std::string arch;          // "x86_64"
    std::string exe_extension; // "" on Linux; "exe" on Windows
    std::string locale;        // BCP 47, e.g. "de-DE"; empty when unknown
};

// Reads the values of the running system.
OsValues read_os_values();

// "de_DE.UTF-8" → "de-DE"; "C" and "POSIX" → "".
std::string bcp47_from_posix_locale(std::string_view posix);

} // namespace orvane
