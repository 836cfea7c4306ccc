/*
 * Fills the page's operating-system values from uname and the locale environment variables; the
 * others are constants.
 */
#include <sys/utsname.h>

#include <cstdlib>

#include "system/os_values.hpp"

namespace orvane {

namespace {

std::string current_locale()
{
    // The first non-empty variable decides, in POSIX order of precedence: LC_ALL=C gives an empty
    // locale even when LANG names one.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return bcp47_from_posix_locale(value);
    }
    return "";
}

} // namespace

OsValues read_os_values()
{
    // Zeroed so that the version and architecture are empty strings should uname fail without
    // filling them.
    utsname system{};
    uname(&system);
    return OsValues{
        .eol = "\n",
        .type = "linux",
        .platform = "linux",
        .family = "unix",
        .version = system.release,
        .arch = system.machine,
        .exe_extension = "",
        .locale = current_locale(),
    };
}

} // namespace orvane
