#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/xdg/xdg_user_folders.hpp"

namespace orvane::xdg {
namespace {

constexpr const char* identifier = "com.tarnwell.quickactions";

TEST(XdgUserFolders, FollowTheXdgRuleForEachKind)
{
    struct Case {
        UserFolder kind;
        std::optional<std::string> own; // the kind's own variable, e.g. XDG_CONFIG_HOME
        std::optional<std::string> home;
        std::optional<std::string> folder; // nullopt: cannot be determined
    };
    const Case cases[] = {
        {UserFolder::settings, "/xdg", "/home/u", "/xdg/com.tarnwell.quickactions"},
        {UserFolder::settings, std::nullopt, "/home/u", "/home/u/.config/com.tarnwell.quickactions"},
        {UserFolder::settings, "", "/home/u/", "/home/u/.config/com.tarnwell.quickactions"},
        {UserFolder::settings, "relative/xdg", "/home/u", "/home/u/.config/com.tarnwell.quickactions"},
        {UserFolder::settings, std::nullopt, std::nullopt, std::nullopt},
        {UserFolder::settings, "relative", "also/relative", std::nullopt},
        {UserFolder::settings, "", "", std::nullopt},
        {UserFolder::data, "/srv/data", "/home/dispatcher", "/srv/data/com.tarnwell.quickactions"},
        {UserFolder::data, "relative/data", "/home/dispatcher",
         "/home/dispatcher/.local/share/com.tarnwell.quickactions"},
        {UserFolder::data, std::nullopt, "/home/dispatcher", "/home/dispatcher/.local/share/com.tarnwell.quickactions"},
        {UserFolder::cache, "/var/cache/u", "/home/u", "/var/cache/u/com.tarnwell.quickactions"},
        {UserFolder::cache, std::nullopt, "/home/u", "/home/u/.cache/com.tarnwell.quickactions"},
        {UserFolder::cache, std::nullopt, std::nullopt, std::nullopt},
    };
    const std::map<UserFolder, std::string> variable{{UserFolder::settings, "XDG_CONFIG_HOME"},
                                                     {UserFolder::data, "XDG_DATA_HOME"},
                                                     {UserFolder::cache, "XDG_CACHE_HOME"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(variable.at(c.kind) + "=" + c.own.value_or("(unset)") + " HOME=" + c.home.value_or("(unset)"));
        XdgUserFolders folders(identifier, [&](const char* name) -> std::optional<std::string> {
            if (name == variable.at(c.kind))
                return c.own;
            if (std::string_view(name) == "HOME")
                return c.home;
            return "/another/kind"; // another kind's variable never counts
        });
        auto folder = folders.folder(c.kind);
        ASSERT_EQ(folder.has_value(), c.folder.has_value());
        if (folder) {
            EXPECT_EQ(folder->string(), *c.folder);
        } else {
            EXPECT_NE(folder.error().message.find("cannot be determined"), std::string::npos);
        }
    }
}

} // namespace
} // namespace orvane::xdg
