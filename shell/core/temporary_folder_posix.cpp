/*
 * Creates the private folder with mkdtemp, which picks the name and makes the folder in one step.
 */
#include "core/temporary_folder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace orvane {

namespace fs = std::filesystem;

Result<fs::path> create_private_temporary_folder(std::string_view prefix, const fs::path& base)
{
    std::error_code error;
    const fs::path folder = base.empty() ? fs::temp_directory_path(error) : base;
    if (error)
        return fail(ErrorKind::io, "no temporary folder: " + error.message());
    // mkdtemp writes the chosen characters over the six X's in place, so this must be a writable
    // string; afterwards it holds the real path.
    std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return fail(ErrorKind::io, "cannot create a temporary folder in " + folder.string() + ": " +
                                       std::generic_category().message(errno));
    return fs::path(pattern);
}

} // namespace orvane
