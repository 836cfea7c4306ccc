/*
 * Works out a per-user folder path from environment values and the program's identifier, without
 * touching the disk. Values come through the Environment function given to the constructor, so a
 * caller can supply other ones than the process's. folder() picks the names for the kind, tries
 * the specific variable, then HOME, and reads both afresh on each call.
 */
#include "platform/xdg/xdg_user_folders.hpp"

#include <cstdlib>

namespace orvane::xdg {

std::optional<std::string> process_environment(const char* name)
{
    // Nothing in the program changes its environment, so reading it from any thread is safe.
    const char* value = std::getenv(name); // NOLINT(concurrency-mt-unsafe)
    if (!value)
        return std::nullopt;
    return std::string(value);
}

namespace {

struct Rule {
    const char* variable;      // e.g. XDG_CONFIG_HOME
    const char* under_home;    // its stand-in below $HOME
    const char* what;          // for the error
};

Rule rule_of(UserFolder kind)
{
    switch (kind) {
    case UserFolder::settings: return {"XDG_CONFIG_HOME", ".config", "settings"};
    case UserFolder::data: return {"XDG_DATA_HOME", ".local/share", "data"};
    case UserFolder::cache: return {"XDG_CACHE_HOME", ".cache", "cache"};
    }
    // Reached only by a value outside the enumerators, which is treated as data.
    return {"XDG_DATA_HOME", ".local/share", "data"};
}

std::optional<std::filesystem::path> absolute_folder(const Environment& environment, const char* name)
{
    auto value = environment(name);
    if (!value || value->empty())
        return std::nullopt;
    std::filesystem::path folder(*value);
    // A relative value would make the result depend on the working directory.
    if (!folder.is_absolute())
        return std::nullopt;
    return folder;
}

} // namespace

XdgUserFolders::XdgUserFolders(std::string identifier, Environment environment)
    : identifier_(std::move(identifier)), environment_(std::move(environment))
{
}

Result<std::filesystem::path> XdgUserFolders::folder(UserFolder kind) const
{
    const Rule rule = rule_of(kind);
    // Joining an empty identifier would yield the shared base folder itself.
    if (identifier_.empty())
        return fail(ErrorKind::invalid_argument,
                    std::string("the program has no identifier to name its ") + rule.what + " folder");
    if (auto base = absolute_folder(environment_, rule.variable))
        return (*base / identifier_).lexically_normal();
    // With HOME=/home/u, no XDG_CACHE_HOME and identifier "app", the cache folder is
    // /home/u/.cache/app.
    if (auto home = absolute_folder(environment_, "HOME"))
        return (*home / rule.under_home / identifier_).lexically_normal();
    return fail(ErrorKind::not_found, std::string("the per-user ") + rule.what + " folder cannot be determined: neither " +
                                          rule.variable + " nor HOME names an absolute folder");
}

} // namespace orvane::xdg
