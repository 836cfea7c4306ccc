/*
 * Runs the program on Windows: a main window that hosts a WebView2 page, the services behind the
 * page, and the Win32 message loop that drives both. The web view comes up through a chain of
 * asynchronous callbacks while the services start: environment, controller, document scripts, then
 * the first navigation. The window can be closed at any point of that chain, so the callbacks
 * check that it is still alive before they build on it. When the native window is destroyed, its
 * event posts the quit message; the loop then ends and shut_down takes everything apart in a fixed
 * order.
 */
#include "platform/windows/windows_shell.hpp"

#include <objbase.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "assets/asset_table.hpp"
#include "core/external_address.hpp"
#include "core/log.hpp"
#include "host/second_start.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/page_bridge_script.hpp"
#include "platform/windows/webview2_environment.hpp"
#include "platform/windows/window_operations.hpp"
#include "platform/windows/wide_text.hpp"

namespace orvane::windows {

namespace {

using ControllerCompleted = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                     ICoreWebView2Controller*>;
using ScriptAdded = Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using CloseRequested = Callback<ICoreWebView2WindowCloseRequestedEventHandler,
                                IID_ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>;
using ProcessFailed = Callback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                               ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;

constexpr std::string_view running_failed = "error while running tarnwell orvane application: ";

// Because it never returns, callers may use the value they have just checked without an else
// branch.
[[noreturn]] void fail_to_run(std::string_view reason)
{
    fatal(std::string(running_failed) + std::string(reason));
}

// For steps the page can do without: a failure is logged and the caller goes on.
void report(std::string_view what, HRESULT result)
{
    if (FAILED(result))
        log::warn("{}: {}", what, describe_hresult(result));
}

} // namespace

void restart_program(const std::filesystem::path& program_file, std::span<const std::string> arguments)
{
    if (program_file.empty()) {
        log::error("failed to restart app: the program's own file is unknown");
        return;
    }
    // CreateProcessW may write into the command line it is given, so the line lives in a mutable
    // string of its own.
    std::wstring line = command_line_of(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // The program file is passed separately, so Windows does not have to work out the executable
    // from the command line. FALSE keeps this process's inheritable handles out of the new one.
    if (!CreateProcessW(program_file.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        log::error("failed to restart app: {}", describe_hresult(HRESULT_FROM_WIN32(GetLastError())));
        return;
    }
    // Closing these handles does not end the new process; it only gives up this process's
    // references to it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Members are initialised in the order the class declares them, and several depend on it: bridge_
// takes main_thread_ and workers_, user_folders_ reads the identifier from the config_ already
// moved in, and protection_keys_ takes user_folders_. Moving a declaration in the header can
// therefore break this list.
WindowsShell::WindowsShell(ShellConfig config, ServiceRegistry services, SetupHook setup,
                           std::vector<std::string> arguments, std::filesystem::path program_file,
                           std::unique_ptr<SingleInstanceGuard> guard)
    : config_(std::move(config)), bridge_(bridge::PermissionSet::program(), main_thread_, workers_),
      events_(main_thread_), user_folders_(config_.identifier), protection_keys_(user_folders_),
      services_(std::move(services)), setup_(std::move(setup)), arguments_(std::move(arguments)),
      program_file_(std::move(program_file)), guard_(std::move(guard))
{
    // The window's own operations need Win32; the portable ones are services.
    add_window_operations(bridge_, [this](std::string_view label) -> MainWindow* {
        // Looked up on each call, not captured once: the window does not exist yet when the
        // operations are added, and it is gone again after shut_down.
        return has_window(label) ? main_window_.get() : nullptr;
    });
}

WindowsShell::~WindowsShell()
{
    // After run() this finds everything already released and does nothing more; it matters when
    // the shell is destroyed without the loop having ended normally.
    shut_down();
    // Bridge calls still running on the workers refer to the bridge and the services.
    workers_.stop();
}

int WindowsShell::run()
{
    // The window and its web view come before the services: the web view's processes take
    // longer to start than everything else, and start while the services and the setup run.
    // The page cannot reach a service before they have: its requests are answered on this
    // thread, which is busy with them until the setup is done.
    open_main_window();
    if (auto started = services_.start_all(*this); !started)
        fail_to_run(started.error().message);
    // Set only when every service has started, since a failure above ends the program. From here
    // on shut_down runs the exit handlers, and on_second_start delivers its data instead of
    // posting it again.
    started_ = true;
    // The setup hook runs as soon as the message loop is ready, before anything else.
    main_thread_.post([this] {
        if (auto set_up = setup_(*this); !set_up)
            fatal("Failed to setup app: " + set_up.error().message);
    });
    MSG message{};
    int status = 0;
    for (;;) {
        // The BOOL has three outcomes: 0 for the quit message, -1 for an error, anything else for
        // a message to dispatch. Testing it as true or false would dispatch an unfilled message
        // after an error.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The code given to PostQuitMessage, which is 0 wherever this class posts it.
            status = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            log::error("the message loop failed: {}", describe_hresult(HRESULT_FROM_WIN32(GetLastError())));
            status = 1;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Done here and not left to the destructor, so that the stores are saved and the guard
    // released before the caller gets the exit code and can act on restart_requested().
    shut_down();
    return status;
}

// Runs the exit handlers (the stores are saved, the cookies written), then lets go of the
// web view, the window and the single-instance objects, in that order. Once.
void WindowsShell::shut_down()
{
    if (started_) {
        // Cleared before the handlers run, so that a nested or later call cannot run them twice.
        started_ = false;
        services_.exit_all();
    }
    // These three were built on the raw view pointer, so they go before the view is released.
    navigation_.reset();
    main_bridge_.reset();
    assets_.reset();
    // Close ends the web view at once, while its parent window still exists. Dropping the
    // references alone would leave that moment to whoever else holds one.
    if (controller_)
        controller_->Close();
    view_.Reset();
    controller_.Reset();
    environment_.Reset();
    main_window_.reset();
    // Released last, so this process still counts as the running instance while the exit handlers
    // write their files.
    guard_.reset();
}

void WindowsShell::on_second_start(HandOver hand_over)
{
    // A start that arrives while the services start waits for them.
    if (!started_) {
        // The lambda is mutable so that it can move the hand-over out again. The services start on
        // the main thread, so the posted call gets its turn once the loop runs.
        main_thread_.post([this, hand_over = std::move(hand_over)]() mutable { on_second_start(std::move(hand_over)); });
        return;
    }
    // Without a service that handles second starts, the hand-over is dropped.
    if (auto* handler = services_.find<SecondStartHandler>())
        handler->on_second_start(*this, hand_over.arguments, hand_over.working_folder);
}

bool WindowsShell::has_window(std::string_view label) const
{
    // The MainWindow object stays until shut_down even when its native window is already
    // destroyed, so a non-null pointer alone is not enough.
    return main_window_ && main_window_->alive() && main_window_->label() == label;
}

bool WindowsShell::focus_window(std::string_view label)
{
    if (!has_window(label))
        return false;
    // The return value tells that the window exists, not that it took the focus: a hidden window
    // also gives true.
    main_window_->focus_if_shown();
    return true;
}

void WindowsShell::add_page_script(std::string source)
{
    // Once the view exists, the script goes to it directly and applies to documents created
    // afterwards. Before that it only waits in page_scripts_, which on_controller works through.
    if (view_)
        add_document_script(source, false);
    page_scripts_.push_back(std::move(source));
}

void WindowsShell::open_with_default_handler(const std::string& url, std::function<void(Result<void>)> done)
{
    // The outcome reaches the caller on the main thread, never inside this call.
    windows::open_with_default_handler(url, [this, done = std::move(done)](Result<void> outcome) {
        main_thread_.post([done, outcome = std::move(outcome)] { done(outcome); });
    });
}

void WindowsShell::show_in_file_manager(const std::filesystem::path& item, std::function<void(Result<void>)> done)
{
    // The capture is evaluated before post is called, so the file manager is asked right here on
    // the calling thread; only the report to `done` is deferred.
    main_thread_.post([done = std::move(done), outcome = windows::show_in_file_manager(item)] { done(outcome); });
}

void WindowsShell::request_restart()
{
    // Nothing is started here. The flag outlives the message loop, and the owner of the shell
    // reads it through restart_requested().
    restart_requested_ = true;
    request_exit();
}

void WindowsShell::request_exit()
{
    // Closing a live window leads through its destroyed event to PostQuitMessage. Without one no
    // such event would come, so the quit message is posted directly.
    if (main_window_ && main_window_->alive())
        main_window_->close(); // its end ends the message loop
    else
        PostQuitMessage(0);
}

void WindowsShell::open_main_window()
{
    const WindowConfig* window = config_.window("main");
    if (!window)
        fail_to_run("no window record for main");
    main_window_ = std::make_unique<MainWindow>(
        *window, MainWindowEvents{
                     .resized =
                         [this](RECT client) {
                             // The controller arrives only after the window is open. Sizes missed
                             // until then do no harm, because on_controller sets the bounds from
                             // the current client area.
                             if (controller_)
                                 controller_->put_Bounds(client);
                         },
                     .moved =
                         [this] {
                             // WebView2 does not follow its parent's moves by itself; without this
                             // call, popups such as drop-down lists can appear at the old
                             // position.
                             if (controller_)
                                 controller_->NotifyParentWindowPositionChanged();
                         },
                     .activated =
                         [this](bool active) {
                             (void)events_.emit(active ? "window://focus" : "window://blur", nullptr, "main");
                         },
                     .focused =
                         [this] {
                             // Keyboard focus lands on the native window first and has to be
                             // passed on to the page.
                             if (controller_)
                                 controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
                         },
                     .destroyed = [] { PostQuitMessage(0); },
                 });
    start_web_view();
    if (window->visible)
        main_window_->show();
}

void WindowsShell::start_web_view()
{
    std::filesystem::path data_folder;
    if (auto data = user_folders_.folder(UserFolder::data))
        data_folder = *data / "webview";
    else
        log::warn("no per-user folder for the web view's data ({}): the runtime chooses one", data.error().message);

    create_environment(data_folder, [this](Result<ComPtr<ICoreWebView2Environment>> environment) {
        if (!environment)
            fail_to_run(environment.error().message);
        if (!main_window_ || !main_window_->alive())
            return; // the window was closed while the web view started
        // Kept because on_controller needs the environment again to build the assets.
        environment_ = std::move(*environment);
        const HRESULT started = environment_->CreateCoreWebView2Controller(
            main_window_->handle(), ControllerCompleted::make([this](HRESULT result, ICoreWebView2Controller* controller) {
                                        // A success code with no controller counts as a failure
                                        // too; E_FAIL then stands in, so that the message does not
                                        // describe a success.
                                        if (FAILED(result) || !controller)
                                            fail_to_run("the web view cannot be created: " +
                                                        describe_hresult(FAILED(result) ? result : E_FAIL));
                                        // The pointer is only lent for the length of the callback;
                                        // the ComPtr takes a reference of its own.
                                        on_controller(ComPtr<ICoreWebView2Controller>(controller));
                                        return S_OK;
                                    }).Get());
        // Covers a request refused on the spot; a creation that fails later is reported through
        // the callback above.
        if (FAILED(started))
            fail_to_run("the web view cannot be created: " + describe_hresult(started));
    });
}

void WindowsShell::on_controller(ComPtr<ICoreWebView2Controller> controller)
{
    // The window may have closed after the controller was requested. The controller is then closed
    // and controller_ stays empty, so the window events keep ignoring it.
    if (!main_window_ || !main_window_->alive()) {
        controller->Close();
        return;
    }
    controller_ = std::move(controller);
    if (FAILED(controller_->get_CoreWebView2(&view_)) || !view_)
        fail_to_run("the web view cannot be created: the controller has no view");
    const WindowConfig& window = *config_.window("main");

    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view_->get_Settings(&settings)))
        configure(settings.Get(), window);
    // The shell takes dropped files (the window does): the view never opens one.
    ComPtr<ICoreWebView2Controller4> with_drops;
    // The drop switch belongs to a newer interface. Where the runtime lacks it, the query fails
    // and the view keeps its default.
    if (window.file_drop_handled_by_shell &&
        SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller4, reinterpret_cast<void**>(with_drops.GetAddressOf()))))
        report("the view still takes dropped files", with_drops->put_AllowExternalDrop(FALSE));
    controller_->put_Bounds(main_window_->client_area());

    const std::string origin = config_.asset_origin();
    auto gate = bridge::DocumentGate::create(origin);
    if (!gate)
        fail_to_run(gate.error().message);
    // All three are built before the first navigation, which only script_added starts, so they are
    // in place when the first document loads.
    assets_ = std::make_unique<WebView2Assets>(view_.Get(), environment_.Get(), config_, &find_asset);
    main_bridge_ = std::make_unique<WebView2Bridge>(view_.Get(), window.label, origin, std::move(*gate), bridge_,
                                                    events_, main_thread_);
    navigation_ = std::make_unique<WebView2Navigation>(view_.Get(), origin, [this](const std::string& address) {
        open_with_default_handler(address, [](Result<void>) {});
    });
    // Closing the page (window.close()) closes the window.
    EventRegistrationToken token{};
    view_->add_WindowCloseRequested(CloseRequested::make([this](ICoreWebView2*, IUnknown*) {
                                        if (main_window_)
                                            main_window_->close();
                                        return S_OK;
                                    }).Get(),
                                    &token);
    // A failed process is only logged, not restarted. Both registrations share one token that is
    // not kept, so the handlers stay for the life of the view.
    view_->add_ProcessFailed(ProcessFailed::make([](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                 COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                                 args->get_ProcessFailedKind(&kind);
                                 log::error("a process of the web view failed (kind {})", static_cast<int>(kind));
                                 return S_OK;
                             }).Get(),
                             &token);

    // The page's scripts must be in place before the first document loads.
    first_load_started_ = false;
    // The bridge script and each stored page script raise the count by one, and completions arrive
    // later through the message loop. With two page scripts all accepted by the view, the count
    // rises to 3 and then falls to 2, 1 and 0, where the page loads.
    add_document_script(std::string(page_bridge_script) + "\n" + page_bridge_webview2_script, true);
    for (const auto& source : page_scripts_)
        add_document_script(source, true);
    // A window that became active before the controller existed could not pass its focus on, so
    // that is made up for here.
    if (GetActiveWindow() == main_window_->handle())
        controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WindowsShell::configure(ICoreWebView2Settings* settings, const WindowConfig& window)
{
    // Each setting is applied and reported on its own, so one that fails does not keep the rest
    // from taking effect.
    report("scripts", settings->put_IsScriptEnabled(window.javascript ? TRUE : FALSE));
    report("web messages", settings->put_IsWebMessageEnabled(TRUE));
    report("context menus", settings->put_AreDefaultContextMenusEnabled(TRUE));
    report("zoom", settings->put_IsZoomControlEnabled(FALSE));
    report("status bar", settings->put_IsStatusBarEnabled(FALSE));
    report("developer tools", settings->put_AreDevToolsEnabled(FALSE));
    report("host objects", settings->put_AreHostObjectsAllowed(FALSE));
    if (window.user_agent) {
        // The user agent also needs a newer interface; a runtime without it keeps its default
        // agent and nothing is logged.
        ComPtr<ICoreWebView2Settings2> with_agent;
        if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings2, reinterpret_cast<void**>(with_agent.GetAddressOf()))))
            report("user agent", with_agent->put_UserAgent(to_wide(*window.user_agent).c_str()));
    }
}

// Scripts go in asynchronously: the first document loads once every one of them is there.
void WindowsShell::add_document_script(const std::string& source, bool before_first_load)
{
    // Counted before the request, so its completion has a count to take back.
    if (before_first_load)
        ++scripts_pending_;
    const std::wstring script = to_wide(for_shell_documents(source, config_.asset_origin()));
    const HRESULT added = view_->AddScriptToExecuteOnDocumentCreated(
        script.c_str(), ScriptAdded::make([this, before_first_load](HRESULT result, LPCWSTR) {
                            // A script that fails is still counted down; otherwise one missing
                            // script would keep the page from ever loading.
                            report("a page script is missing", result);
                            if (before_first_load)
                                script_added();
                            return S_OK;
                        }).Get());
    // When the call itself fails, its completion handler does not run, so the count is taken back
    // here instead. Each script must be counted down exactly once, since the counter is unsigned
    // and would wrap below zero.
    if (FAILED(added)) {
        report("a page script is missing", added);
        if (before_first_load)
            script_added();
    }
}

void WindowsShell::script_added()
{
    // The decrement comes first so that it happens on every call. The other two tests keep the
    // page from being loaded twice, or after shut_down has released the view.
    if (--scripts_pending_ > 0 || first_load_started_ || !view_)
        return;
    first_load_started_ = true;
    // A configured development address takes the place of the root page of the shell's own origin.
    const std::wstring address = to_wide(config_.development_url.value_or(config_.asset_origin() + "/"));
    report("the page does not load", view_->Navigate(address.c_str()));
}

} // namespace orvane::windows
