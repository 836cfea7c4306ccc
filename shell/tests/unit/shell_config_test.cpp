#include <gtest/gtest.h>

#include "core/build_settings.hpp"
#include "core/shell_config.hpp"

namespace orvane {
namespace {

std::optional<Asset> table_with_document(std::string_view key) noexcept
{
    static const std::uint8_t empty_stream[] = {0x06};
    if (key == "/index.html")
        return Asset{key, empty_stream};
    return std::nullopt;
}

std::optional<Asset> empty_table(std::string_view) noexcept
{
    return std::nullopt;
}

TEST(ShellConfig, DescribesTheOneWindowMain)
{
    auto config = build_shell_config(&table_with_document);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->identifier, "com.tarnwell.quickactions");
    EXPECT_EQ(config->asset_origin(), "tarnwell://localhost");
    EXPECT_EQ(config->default_service_url, build_settings::default_service_url);
    EXPECT_FALSE(config->content_security_policy);
    EXPECT_FALSE(config->development_url);
    ASSERT_EQ(config->windows.size(), 1U);
    const WindowConfig* main = config->window("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->title, "Tarnwell Orvane");
    EXPECT_EQ(main->width, 800);
    EXPECT_EQ(main->height, 600);
    EXPECT_TRUE(main->resizable);
    EXPECT_TRUE(main->file_drop_handled_by_shell);
    EXPECT_FALSE(main->zoom_hotkeys);
    EXPECT_EQ(config->window("other"), nullptr);
}

TEST(ShellConfig, FailsWithoutTheEmbeddedDocument)
{
    auto config = build_shell_config(&empty_table);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().kind, ErrorKind::not_found);
}

} // namespace
} // namespace orvane
