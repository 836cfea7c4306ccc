#include <gtest/gtest.h>

#include "core/build_settings.hpp"
#include "core/shell_config.hpp"
#include "support/environment.hpp"

namespace orvane {
namespace {

bool table_with_document(std::string_view key)
{
    return key == "/index.html";
}

bool empty_table(std::string_view)
{
    return false;
}

TEST(ShellConfig, FailsWithoutTheEmbeddedDocument)
{
    auto config = build_shell_config(empty_table);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().kind, ErrorKind::not_found);
}

TEST(ShellConfig, TakesAShorterHttpStallLimitFromTheTestHookOnly)
{
    using std::chrono::seconds;
    const seconds stall(build_settings::http_stall_seconds);
    const seconds total(build_settings::http_total_seconds);
    struct Case {
        const char* value; // nullptr: the variable is not set
        seconds expected_stall;
    };
    for (const auto& [value, expected_stall] : {
             Case{nullptr, stall}, Case{"3", seconds(3)}, Case{"", stall}, Case{"0", stall},
             Case{"-2", stall}, Case{"3s", stall}, Case{"ten", stall},
             Case{"100000", stall}, // beyond the total limit
         }) {
        value ? testing::set_environment("ORVANE_HTTP_STALL_SECONDS", value) : testing::unset_environment("ORVANE_HTTP_STALL_SECONDS");
        const HttpLimits limits = http_limits_from_environment();
        EXPECT_EQ(limits.stall, expected_stall) << (value ? value : "(unset)");
        EXPECT_EQ(limits.total, total) << "the total limit is fixed";
    }
    testing::unset_environment("ORVANE_HTTP_STALL_SECONDS");
    EXPECT_EQ(build_shell_config(table_with_document)->http_limits.stall, stall);
}

} // namespace
} // namespace orvane
