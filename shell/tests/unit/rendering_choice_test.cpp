/*
 * Checks how the choice between GPU and software rendering follows from a setting and from facts
 * about the machine. A table pairs made-up machines with the path each should get, and one loop
 * runs the whole table through choose_rendering_path. A second test covers a setting value that is
 * refused. No real device is touched, because the facts are plain values.
 */
#include "core/rendering_choice.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct Case {
    std::string name;
    GraphicsFacts facts;
    RenderingPath expected;
};

const RenderNode intel{"renderD128", "i915", true};
const RenderNode locked_amd{"renderD129", "amdgpu", false};
// Can be opened just like intel, so the driver name is what must tell the two apart.
const RenderNode virtual_gem{"renderD128", "vgem", true};
const RenderNode unknown_driver{"renderD130", "", true};

// The defaults describe a machine with no setting and no forced software rendering, so a row
// spells out just what differs.
GraphicsFacts machine(std::vector<RenderNode> nodes, std::string setting = "", bool software_gl_forced = false)
{
    return {.override_setting = std::move(setting), .software_gl_forced = software_gl_forced, .render_nodes = std::move(nodes)};
}

const std::vector<Case> cases = {
    {"no render node at all (a server, a container, Xvfb)", machine({}), RenderingPath::software},
    {"a usable GPU", machine({intel}), RenderingPath::gpu},
    {"a GPU this user may not open", machine({locked_amd}), RenderingPath::software},
    {"a render node without a GPU behind it", machine({virtual_gem}), RenderingPath::software},
    {"a GPU beside a node without one", machine({virtual_gem, intel}), RenderingPath::gpu},
    {"a driver the system does not name still counts as a GPU", machine({unknown_driver}), RenderingPath::gpu},
    {"Mesa told to render on the CPU", machine({intel}, "", true), RenderingPath::software},
    {"the setting keeps the GPU path without a GPU", machine({}, "gpu"), RenderingPath::gpu},
    {"the setting asks for software on a GPU", machine({intel}, "software"), RenderingPath::software},
    {"auto decides by the machine", machine({intel}, "auto"), RenderingPath::gpu},
};

TEST(RenderingChoice, FollowsTheSettingThenTheMachine)
{
    for (const auto& c : cases) {
        auto choice = choose_rendering_path(c.facts);
        // Stops the whole test, since reading the path of a refused choice would be invalid; the
        // two checks after it let later rows still run.
        ASSERT_TRUE(choice.has_value()) << c.name;
        EXPECT_EQ(choice->path, c.expected) << c.name;
        EXPECT_FALSE(choice->reason.empty()) << c.name;
    }
}

TEST(RenderingChoice, RefusesAnUnknownSetting)
{
    auto choice = choose_rendering_path(machine({intel}, "vulkan"));
    ASSERT_FALSE(choice.has_value());
    // The message must quote the refused value, so a user can find it in their settings.
    EXPECT_NE(choice.error().message.find("\"vulkan\""), std::string::npos);
}

} // namespace
} // namespace orvane
