// The Windows program's start: the configuration on a thread of its own, the single-instance
// claim before anything else, then the shell and its message loop.
#include <objbase.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/asset_table.hpp"
#include "core/log.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/fatal_notice.hpp"
#include "platform/windows/windows_shell.hpp"
#include "platform/windows/wide_text.hpp"

namespace orvane {

namespace {

constexpr SIZE_T configuration_stack = 8 * 1024 * 1024;

struct ConfigurationBuild {
    Result<ShellConfig> config = fail(ErrorKind::internal, "the configuration was not built");
};

DWORD WINAPI build_configuration(LPVOID data)
{
    auto* build = static_cast<ConfigurationBuild*>(data);
    build->config = build_shell_config([](std::string_view key) { return find_asset(key).has_value(); });
    return 0;
}

// The fixed configuration, built on a thread with an 8 MiB stack.
ShellConfig configuration()
{
    ConfigurationBuild build;
    HANDLE thread = CreateThread(nullptr, configuration_stack, &build_configuration, &build,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        fatal("unable to create thread with 8MiB stack: " +
              windows::describe_hresult(HRESULT_FROM_WIN32(GetLastError())));
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (!build.config)
        fatal("building the configuration failed: " + build.config.error().message);
    build.config->asset_scheme = windows::asset_scheme;
    build.config->asset_host = windows::asset_host;
    return std::move(*build.config);
}

std::string working_folder()
{
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, folder.data());
    folder.resize(written < length ? written : 0);
    return windows::to_utf8(folder);
}

} // namespace

// The C runtime's argc and argv are not used: they are in the ANSI code page, and the
// arguments come from the command line itself, in UTF-8.
int run_shell(int argc, char** argv, ServiceRegistry services, SetupHook setup)
{
    set_fatal_notice(&windows::show_fatal_notice);
    auto arguments = windows::process_arguments();
    if (arguments.empty())
        arguments.assign(argv, argv + argc);
    auto config = configuration();

    // First of all: a later start hands its command line to the running program and ends
    // here, before any service does anything.
    windows::WindowsShell* running = nullptr;
    auto [claim, guard] = windows::SingleInstanceGuard::claim(
        config.identifier, windows::HandOver{working_folder(), arguments}, [&running](windows::HandOver hand_over) {
            if (running)
                running->on_second_start(std::move(hand_over));
        });
    if (claim == windows::SingleInstanceGuard::Claim::handed_over)
        return 0;
    if (claim == windows::SingleInstanceGuard::Claim::independent)
        log::warn("another start is under way: this one runs as an independent instance and receives no later starts");

    if (const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE); FAILED(com))
        fatal("error while running tarnwell orvane application: COM cannot be set up: " + windows::describe_hresult(com));
    const auto program_file = windows::running_program_file();
    int status = 0;
    bool restart = false;
    {
        windows::WindowsShell shell(std::move(config), std::move(services), std::move(setup), arguments, program_file,
                                    std::move(guard));
        running = &shell;
        status = shell.run();
        restart = shell.restart_requested();
        running = nullptr;
    }
    CoUninitialize();
    if (restart)
        windows::restart_program(program_file, arguments);
    return status;
}

} // namespace orvane
