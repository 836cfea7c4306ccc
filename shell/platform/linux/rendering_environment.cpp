/*
 * Gathers facts about the machine's graphics, lets choose_rendering_path decide, and for software
 * rendering sets environment variables; the GPU path leaves the environment alone. run_shell calls
 * this first, because the variables must be in place before the graphics libraries read them and
 * before other threads exist.
 */
#include "platform/linux/rendering_environment.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/log.hpp"
#include "core/rendering_choice.hpp"

namespace orvane::gtk {

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<RenderNode> render_nodes()
{
    std::vector<RenderNode> nodes;
    std::error_code error;
    // If /dev/dri cannot be opened, the error code is set and the loop body does not run, which
    // gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename();
        // For example, renderD128 is kept and card0 is skipped.
        if (!name.starts_with("renderD"))
            continue;
        auto driver = std::filesystem::read_symlink("/sys/class/drm/" + name + "/device/driver", error);
        nodes.push_back({
            .name = name,
            .driver = error ? std::string() : driver.filename().string(),
            .usable = access(entry.path().c_str(), R_OK | W_OK) == 0,
        });
    }
    return nodes;
}

GraphicsFacts facts_of_this_machine(std::string override_setting)
{
    const std::string forced = variable("LIBGL_ALWAYS_SOFTWARE");
    return {
        .override_setting = std::move(override_setting),
        .software_gl_forced = !forced.empty() && forced != "0" && forced != "false",
        .render_nodes = render_nodes(),
    };
}

} // namespace

void choose_rendering_for_this_machine()
{
    auto choice = choose_rendering_path(facts_of_this_machine(variable(rendering_override_variable)));
    if (!choice) {
        log::warn("{}; the machine decides", choice.error().message);
        choice = choose_rendering_path(facts_of_this_machine(""));
    }
    if (choice->path == RenderingPath::gpu) {
        log::info("rendering on the GPU: {}", choice->reason);
        return;
    }
    // Variables that are already set keep their value.
    for (const auto& [name, value] : software_rendering_environment())
        setenv(name.c_str(), value.c_str(), /*overwrite=*/0);
    log::info("rendering in software: {}", choice->reason);
}

} // namespace orvane::gtk
