/*
 * Derives the folder for the program's settings from an identifier and an environment reader, as a
 * path only: nothing is created or checked on disk. XDG_CONFIG_HOME is tried first, then HOME,
 * both through the same test.
 */
#include "store/data_folder.hpp"

#include <cstdlib>

namespace orvane::store {

std::optional<std::string> process_environment(const char* name)
{
    // Nothing in the program changes its environment, so reading it from any thread is safe.
    const char* value = std::getenv(name); // NOLINT(concurrency-mt-unsafe)
    if (!value)
        return std::nullopt;
    return std::string(value);
}

namespace {

std::optional<std::filesystem::path> absolute_folder(const Environment& environment, const char* name)
{
    auto value = environment(name);
    if (!value || value->empty())
        return std::nullopt;
    std::filesystem::path folder(*value);
    // A relative value would tie the settings to the working directory, so the next variable gets
    // its turn.
    if (!folder.is_absolute())
        return std::nullopt;
    return folder;
}

} // namespace

Result<std::filesystem::path> user_settings_folder(std::string_view identifier, const Environment& environment)
{
    if (identifier.empty())
        return fail(ErrorKind::invalid_argument, "the program has no identifier to name its settings folder");
    if (auto config = absolute_folder(environment, "XDG_CONFIG_HOME"))
        return (*config / identifier).lexically_normal();
    // For example, XDG_CONFIG_HOME=conf, HOME=/home/u and identifier "app" give
    // /home/u/.config/app, as "conf" is not absolute.
    if (auto home = absolute_folder(environment, "HOME"))
        return (*home / ".config" / identifier).lexically_normal();
    return fail(ErrorKind::not_found,
                "the per-user settings folder cannot be determined: neither XDG_CONFIG_HOME nor HOME "
                "names an absolute folder");
}

} // namespace orvane::store
