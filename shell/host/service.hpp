#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "bridge/bridge.hpp"
#include "bridge/event_bus.hpp"
#include "core/executor.hpp"
#include "core/error.hpp"
#include "core/shell_config.hpp"
#include "core/timers.hpp"
#include "host/file_handlers.hpp"
#include "host/installer_launcher.hpp"
#include "host/protection_key_source.hpp"
#include "host/user_folders.hpp"

namespace orvane {

// What a service may do while the shell starts. Implemented by the platform
// backend; main loop only.
class ServiceHost {
public:
    virtual ~ServiceHost() = default;
    virtual const ShellConfig& config() const = 0;
    // The process's command-line arguments, program path first.
    virtual std::span<const std::string> arguments() const = 0;
    // Any thread. The program's own file, resolved once at start: after the updater has
    // replaced it, /proc/self/exe names the deleted old file, this the new one.
    virtual const std::filesystem::path& program_file() const = 0;
    // Runs in every document of the shell's origin before the page's own scripts.
    virtual void add_page_script(std::string source) = 0;
    // Where a service offers its operations to the page.
    virtual bridge::Bridge& bridge() = 0;
    virtual bridge::EventBus& events() = 0;
    // Any thread.
    virtual Executor& main_loop() = 0;
    virtual Executor& workers() = 0;
    // Any thread. Delays and debounces: the time runs on the main loop, not on a thread.
    virtual Timers& timers() = 0;
    // Main loop only. Hands an address to the desktop's default program for its scheme,
    // without waiting for it: `done` runs on the main loop once the program has been started
    // or could not be (no program for the scheme, a program that fails to start).
    virtual void open_with_default_handler(const std::string& url, std::function<void(Result<void>)> done) = 0;
    // Main loop only. Shows an existing file or folder (an absolute path) selected in the
    // desktop's file manager, or, where no file manager offers that, opens the folder that
    // holds it with the desktop's default program. Does not wait for the program: `done` runs on
    // the main loop once it has been asked, or with the reason why neither could be.
    virtual void show_in_file_manager(const std::filesystem::path& item, std::function<void(Result<void>)> done) = 0;
    // Main loop only. Ends the program as usual and starts it again with the same arguments.
    virtual void request_restart() = 0;
    // Main loop only. Ends the program as usual (every exit handler runs), with exit code 0.
    virtual void request_exit() = 0;
    // Any thread. The desktop's default programs for kinds of file.
    virtual FileHandlers& file_handlers() = 0;
    // Any thread. How a downloaded installer is started on this system.
    virtual InstallerLauncher& installer_launcher() = 0;
    // Any thread. The desktop's keeper of the key that protects settings values.
    virtual ProtectionKeySource& protection_keys() = 0;
    // Any thread. Where the program keeps its per-user files.
    virtual const UserFolders& user_folders() const = 0;
};

// A shell service: started in the program's start order (see ServiceRegistry), stopped in the
// same order when the program exits. Main loop only.
class Service {
public:
    virtual ~Service() = default;
    virtual std::string_view name() const = 0;
    virtual Result<void> start(ServiceHost& host) = 0;
    virtual void on_exit() {}
};

} // namespace orvane
