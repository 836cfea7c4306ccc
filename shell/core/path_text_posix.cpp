#include "core/path_text.hpp"

namespace orvane {

namespace fs = std::filesystem;

// A POSIX path is the bytes themselves; the shell's text is UTF-8 throughout.
fs::path path_from_utf8(std::string_view text)
{
    return fs::path(text);
}

std::string path_to_utf8(const fs::path& path)
{
    return path.native();
}

fs::path without_extended_prefix(const fs::path& path)
{
    return path;
}

fs::path::string_type path_identity(const fs::path& path)
{
    return path.lexically_normal().native();
}

bool names_a_device_or_stream(const fs::path&)
{
    return false;
}

} // namespace orvane
