#include "core/rendering_choice.hpp"

#include <algorithm>
#include <array>

namespace orvane {

namespace {

// Kernel drivers that offer a render node without a GPU behind it.
constexpr std::array<std::string_view, 2> drivers_without_gpu = {"vgem", "vkms"};

bool drives_a_gpu(const RenderNode& node)
{
    return node.usable && std::ranges::find(drivers_without_gpu, node.driver) == drivers_without_gpu.end();
}

} // namespace

Result<RenderingChoice> choose_rendering_path(const GraphicsFacts& facts)
{
    if (facts.override_setting == "gpu")
        return RenderingChoice{RenderingPath::gpu, std::string(rendering_override_variable) + "=gpu"};
    if (facts.override_setting == "software")
        return RenderingChoice{RenderingPath::software, std::string(rendering_override_variable) + "=software"};
    if (!facts.override_setting.empty() && facts.override_setting != "auto")
        return fail(ErrorKind::invalid_argument, std::string(rendering_override_variable) + " must be gpu, software or auto, not \"" +
                                                     facts.override_setting + "\"");

    if (facts.software_gl_forced)
        return RenderingChoice{RenderingPath::software, "LIBGL_ALWAYS_SOFTWARE asks for a CPU renderer"};
    auto gpu = std::ranges::find_if(facts.render_nodes, drives_a_gpu);
    if (gpu == facts.render_nodes.end())
        return RenderingChoice{RenderingPath::software, "no GPU render node this user can open"};
    return RenderingChoice{RenderingPath::gpu, "GPU render node " + gpu->name +
                                                   (gpu->driver.empty() ? std::string() : " (" + gpu->driver + ")")};
}

std::vector<std::pair<std::string, std::string>> software_rendering_environment()
{
    return {
        {"GSK_RENDERER", "cairo"},                  // GTK draws the window with cairo, not GL
        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},   // the page is painted without a GL compositor
        {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"},  // and rasterised by Skia on the CPU
        // Nothing then draws with GL: GTK's probe (a GL context, the driver and its threads
        // loaded at start) and WebKit's for GPU buffers only cost time and memory.
        {"GDK_DEBUG", "gl-disable"},
        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
        // WebKit's window process opens a GL display (and with it the driver, some 14 MiB) only
        // to find the GPU render node it names to the web process; a node named here spares that
        // search. There is none on this path: the web process cannot open this one and sets up
        // its software GL display as before (the units map draws with WebGL).
        {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/none"},
    };
}

} // namespace orvane
