#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <adwaita.h>
#include <webkit/webkit.h>

#include "bridge/bridge.hpp"
#include "bridge/event_bus.hpp"
#include "core/worker_pool.hpp"
#include "host/shell.hpp"
#include "platform/linux/asset_scheme.hpp"
#include "platform/linux/gio_file_handlers.hpp"
#include "platform/linux/linux_installer_launcher.hpp"
#include "platform/linux/gobject_ptr.hpp"
#include "platform/linux/main_loop_executor.hpp"
#include "platform/linux/main_loop_timers.hpp"
#include "platform/linux/main_window.hpp"
#include "platform/linux/navigation_policy.hpp"
#include "platform/linux/secret_service_key_source.hpp"
#include "platform/linux/web_process_watchdog.hpp"
#include "platform/linux/webkit_bridge.hpp"
#include "platform/xdg/xdg_user_folders.hpp"

// The backend's target defines it, 0 or 1: a file that read this header without it would
// silently take a production build's declarations.
#ifndef ORVANE_TEST_HOOKS
#error "ORVANE_TEST_HOOKS is defined by the orvane_linux target"
#endif

namespace orvane::gtk {

#if ORVANE_TEST_HOOKS
// Builds for tests only (the sandbox flavour): the program accepts a WebDriver session when
// started with this argument. A production build has no such argument.
inline constexpr std::string_view automation_argument = "--automation";
#endif

struct LaunchOptions {
    bool automation = false; // accept a WebDriver session (builds for tests only)
    std::filesystem::path program_file; // the program's own file, as it was at start
};

LaunchOptions read_launch_options(int argc, char** argv);

// The file this process runs, read from /proc/self/exe. Read it at start: once the updater
// has replaced the file, the link names the deleted old one.
std::filesystem::path resolve_program_file();

// Replaces the process with a new start of the program file (resolved at start, so an
// update that replaced it starts the new program) and the same arguments; returns only
// when that failed (and logged why).
void restart_program(const std::filesystem::path& program_file, char** argv);

// The GTK 4 / WebKitGTK backend of the shell. One per process; main loop only.
class LinuxShell final : public AppHandle, public ServiceHost {
public:
    LinuxShell(ShellConfig config, ServiceRegistry services, SetupHook setup, LaunchOptions options);
    LinuxShell(const LinuxShell&) = delete;
    LinuxShell& operator=(const LinuxShell&) = delete;
    ~LinuxShell() override;

    int run(int argc, char** argv);

    // AppHandle
    const ShellConfig& config() const override { return config_; }
    std::span<const std::string> arguments() const override { return arguments_; }
    const std::filesystem::path& program_file() const override { return options_.program_file; }
    bool has_window(std::string_view label) const override;
    bool focus_window(std::string_view label) override;

    // ServiceHost
    void add_page_script(std::string source) override;
    bridge::Bridge& bridge() override { return bridge_; }
    bridge::EventBus& events() override { return events_; }
    Executor& main_loop() override { return main_loop_; }
    Executor& workers() override { return workers_; }
    Timers& timers() override { return timers_; }
    void open_with_default_handler(const std::string& url, std::function<void(Result<void>)> done) override;
    void show_in_file_manager(const std::filesystem::path& item, std::function<void(Result<void>)> done) override;
    void request_restart() override;
    void request_exit() override;
    FileHandlers& file_handlers() override { return file_handlers_; }
    InstallerLauncher& installer_launcher() override { return installer_launcher_; }
    ProtectionKeySource& protection_keys() override { return protection_keys_; }
    const UserFolders& user_folders() const override { return user_folders_; }

    bool restart_requested() const { return restart_requested_; }

private:
    static void on_startup(GApplication* application, gpointer self);
    static int on_command_line(GApplication* application, GApplicationCommandLine* command_line, gpointer self);
    static void on_shutdown(GApplication* application, gpointer self);
    static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession* session, gpointer self);
    static void on_active_changed(GObject* window, GParamSpec* property, gpointer self);
    template <int Signal>
    static gboolean on_end_signal(gpointer self);

    // A session's logout, `kill`, a closed terminal and Ctrl+C end the program the usual way.
    void end_on_signals();
    void open_main_window();
    void prepare_web_context();
    WebKitNetworkSession* automation_network_session() const;
    void add_window_operations();
    // The launch context of the window, so that what starts appears on its display; null
    // without a window.
    GObjectPtr<GAppLaunchContext> launch_context() const;

    ShellConfig config_;
    MainLoopExecutor main_loop_;
    MainLoopTimers timers_;
    WorkerPool workers_;
    bridge::Bridge bridge_;
    bridge::EventBus events_;
    SecretServiceKeySource protection_keys_;
    GioFileHandlers file_handlers_;
    LinuxInstallerLauncher installer_launcher_;
    xdg::XdgUserFolders user_folders_;
    ServiceRegistry services_;
    SetupHook setup_;
    LaunchOptions options_;
    GObjectPtr<GtkApplication> application_;
    GObjectPtr<WebKitNetworkSession> network_session_;
    WebKitWebContext* web_context_ = nullptr; // the default context, owned by WebKit
    std::unique_ptr<AssetScheme> asset_scheme_;
    std::unique_ptr<MainWindow> main_window_;
    std::unique_ptr<WebKitBridge> main_bridge_;
    std::unique_ptr<NavigationPolicy> navigation_policy_;
    std::vector<std::string> page_scripts_;
    std::vector<std::string> arguments_;
    std::unique_ptr<WebProcessWatchdog> watchdog_;
    bool started_ = false;
    bool set_up_ = false; // the setup hook has run (on this instance's own command line)
    bool restart_requested_ = false;
    SignalConnection focus_connection_;
    // Declared after what the handlers use, so that they are disconnected first.
    std::array<SignalConnection, 3> application_connections_; // startup, command-line, shutdown
    SignalConnection automation_connection_;
    SignalConnection session_connection_;
    // Last, so that no signal is handled while the rest goes.
    std::array<AttachedSource, 3> end_signal_sources_; // SIGTERM, SIGINT, SIGHUP
};

} // namespace orvane::gtk
