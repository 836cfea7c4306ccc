#pragma once

#include <windows.h>

#include <WebView2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge.hpp"
#include "bridge/event_bus.hpp"
#include "core/worker_pool.hpp"
#include "host/shell.hpp"
#include "platform/windows/com_callback.hpp"
#include "platform/windows/dpapi_key_source.hpp"
#include "platform/windows/installer_launcher.hpp"
#include "platform/windows/known_folder_user_folders.hpp"
#include "platform/windows/main_thread.hpp"
#include "platform/windows/main_window.hpp"
#include "platform/windows/shell_handlers.hpp"
#include "platform/windows/single_instance_guard.hpp"
#include "platform/windows/webview2_assets.hpp"
#include "platform/windows/webview2_bridge.hpp"
#include "platform/windows/webview2_navigation.hpp"

namespace orvane::windows {

// The shell's own origin on Windows: plain http on a host name under "localhost", which the
// web view resolves to this machine and whose requests the shell answers before any leaves.
inline constexpr const char* asset_scheme = "http";
inline constexpr const char* asset_host = "tarnwell.localhost";

// Starts the program file again with the same arguments (program path first), once this
// process has let go of everything the new one claims; logs when that fails.
void restart_program(const std::filesystem::path& program_file, std::span<const std::string> arguments);

// The Win32 / WebView2 backend of the shell. One per process; main thread only.
class WindowsShell final : public AppHandle, public ServiceHost {
public:
    WindowsShell(ShellConfig config, ServiceRegistry services, SetupHook setup, std::vector<std::string> arguments,
                 std::filesystem::path program_file, std::unique_ptr<SingleInstanceGuard> guard);
    WindowsShell(const WindowsShell&) = delete;
    WindowsShell& operator=(const WindowsShell&) = delete;
    ~WindowsShell() override;

    // Opens the window, starts the services, runs the setup hook and the message loop until
    // the program ends; returns the exit code.
    int run();
    // What a later start of the program handed over (the single-instance guard's callback).
    void on_second_start(HandOver hand_over);
    bool restart_requested() const { return restart_requested_; }

    // AppHandle
    const ShellConfig& config() const override { return config_; }
    bool has_window(std::string_view label) const override;
    bool focus_window(std::string_view label) override;

    // ServiceHost
    std::span<const std::string> arguments() const override { return arguments_; }
    const std::filesystem::path& program_file() const override { return program_file_; }
    void add_page_script(std::string source) override;
    bridge::Bridge& bridge() override { return bridge_; }
    bridge::EventBus& events() override { return events_; }
    Executor& main_loop() override { return main_thread_; }
    Executor& workers() override { return workers_; }
    Timers& timers() override { return main_thread_; }
    void open_with_default_handler(const std::string& url, std::function<void(Result<void>)> done) override;
    void show_in_file_manager(const std::filesystem::path& item, std::function<void(Result<void>)> done) override;
    void request_restart() override;
    void request_exit() override;
    FileHandlers& file_handlers() override { return file_handlers_; }
    ProtectionKeySource& protection_keys() override { return protection_keys_; }
    const UserFolders& user_folders() const override { return user_folders_; }
    InstallerLauncher& installer_launcher() override { return installer_launcher_; }

private:
    void open_main_window();
    void start_web_view();
    void on_controller(ComPtr<ICoreWebView2Controller> controller);
    void configure(ICoreWebView2Settings* settings, const WindowConfig& window);
    void add_document_script(const std::string& source, bool before_first_load);
    void script_added();
    void shut_down();

    ShellConfig config_;
    MainThread main_thread_;
    WorkerPool workers_;
    bridge::Bridge bridge_;
    bridge::EventBus events_;
    KnownFolderUserFolders user_folders_;
    DpapiKeySource protection_keys_;
    ShellFileHandlers file_handlers_;
    WindowsInstallerLauncher installer_launcher_;
    ServiceRegistry services_;
    SetupHook setup_;
    std::vector<std::string> arguments_;
    std::filesystem::path program_file_;
    std::unique_ptr<SingleInstanceGuard> guard_;
    std::vector<std::string> page_scripts_;
    std::unique_ptr<MainWindow> main_window_;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> view_;
    std::unique_ptr<WebView2Assets> assets_;
    std::unique_ptr<WebView2Bridge> main_bridge_;
    std::unique_ptr<WebView2Navigation> navigation_;
    std::size_t scripts_pending_ = 0; // document scripts not yet in place before the first load
    bool first_load_started_ = false;
    bool started_ = false;
    bool restart_requested_ = false;
};

} // namespace orvane::windows
