#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace orvane {

// How the window and the page are drawn. Without a GPU the toolkit and the web engine fall
// back to a GL driver that renders on the CPU; that costs more memory and time than their own
// software paths, so a machine without a usable GPU draws in software from the start.
enum class RenderingPath { gpu, software };

// A DRM render node as the system lists it (/dev/dri/renderD*).
struct RenderNode {
    std::string name;   // "renderD128"
    std::string driver; // the kernel driver's name ("i915", "amdgpu", "vgem"), "" when unknown
    bool usable = false; // this user may open it for reading and writing
};

// What the choice is made from, read once at start.
struct GraphicsFacts {
    std::string override_setting; // ORVANE_RENDERING: "gpu", "software", "auto" or ""
    bool software_gl_forced = false; // LIBGL_ALWAYS_SOFTWARE asks Mesa for its CPU renderer
    std::vector<RenderNode> render_nodes;
};

struct RenderingChoice {
    RenderingPath path = RenderingPath::gpu;
    std::string reason; // for the log
};

inline constexpr const char* rendering_override_variable = "ORVANE_RENDERING";

// The setting decides when given; otherwise the software path unless some render node is
// usable and driven by a GPU. An unknown setting is an error (the caller logs it and asks
// again without it).
Result<RenderingChoice> choose_rendering_path(const GraphicsFacts& facts);

// The environment that puts GTK and WebKit on their software paths. Set before the toolkit
// starts and before any web process is spawned (they read it there); a variable the user has
// set already is left as it is.
std::vector<std::pair<std::string, std::string>> software_rendering_environment();

} // namespace orvane
