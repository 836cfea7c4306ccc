/*
 * Runs the configuration build on a pthread, whose attributes allow a stack size that std::thread
 * cannot set. The result travels through a struct on the caller's stack, which stays valid because
 * the caller joins before reading it.
 */
#include "platform/linux/config_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/shell.hpp"

namespace orvane::gtk {

namespace {

constexpr std::size_t config_stack_size = 8 * 1024 * 1024;

struct ConfigBuild {
    // Holds an error until build() overwrites it.
    Result<ShellConfig> result = fail(ErrorKind::internal, "configuration was not built");
};

void* build(void* data)
{
    auto* build = static_cast<ConfigBuild*>(data);
    build->result = build_shell_config(&find_asset);
    return nullptr;
}

} // namespace

ShellConfig build_config_on_own_thread()
{
    ConfigBuild build_state;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int status = pthread_attr_setstacksize(&attributes, config_stack_size);
    pthread_t thread{};
    // pthread calls return the error number instead of setting errno, so one status serves both
    // steps: a rejected stack size skips creation and reaches the same check.
    if (status == 0)
        status = pthread_create(&thread, &attributes, &build, &build_state);
    pthread_attr_destroy(&attributes);
    if (status != 0)
        fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(status));
    pthread_join(thread, nullptr);

    if (!build_state.result) {
        std::fprintf(stderr, "tarnwell-orvane: building the configuration failed: %s\n",
                     build_state.result.error().message.c_str());
        std::exit(101);
    }
    return std::move(*build_state.result);
}

} // namespace orvane::gtk
