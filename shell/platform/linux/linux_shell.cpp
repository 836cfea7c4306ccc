#include "platform/linux/linux_shell.hpp"

#include <csignal>
#include <unistd.h>

#include <glib-unix.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "assets/asset_table.hpp"
#include "core/external_address.hpp"
#include "core/log.hpp"
#include "host/second_start.hpp"
#include "platform/linux/page_bridge_script.hpp"
#include "platform/linux/rendering_environment.hpp"
#include "platform/linux/window_operations.hpp"
#if ORVANE_TEST_HOOKS
#include "platform/linux/trusted_certificate_policy.hpp"
#endif

namespace orvane {

int run_shell(int argc, char** argv, ServiceRegistry services, SetupHook setup)
{
    gtk::choose_rendering_for_this_machine();
    auto options = gtk::read_launch_options(argc, argv);
    auto config = build_shell_config([](std::string_view key) { return find_asset(key).has_value(); });
    if (!config)
        fatal("building the configuration failed: " + config.error().message);
    int status = 0;
    bool restart = false;
    {
        gtk::LinuxShell shell(std::move(*config), std::move(services), std::move(setup), options);
        status = shell.run(argc, argv);
        restart = shell.restart_requested();
    }
    if (restart)
        gtk::restart_program(options.program_file, argv); // returns only when the new program could not be started
    return status;
}

} // namespace orvane

namespace orvane::gtk {

std::filesystem::path resolve_program_file()
{
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        log::error("cannot find the program's own file: {}", error.message());
    return executable;
}

void restart_program(const std::filesystem::path& program_file, char** argv)
{
    // Leave the session bus first, so that the new process becomes the first instance.
    if (auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))) {
        g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
        g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    }
    if (program_file.empty()) {
        log::error("failed to restart app: the program's own file is unknown");
        return;
    }
    execv(program_file.c_str(), argv);
    log::error("failed to restart app: {}", std::strerror(errno));
}

LaunchOptions read_launch_options(int argc, char** argv)
{
    LaunchOptions options;
    options.program_file = resolve_program_file();
#if ORVANE_TEST_HOOKS
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == automation_argument)
            options.automation = true;
#else
    (void)argc;
    (void)argv;
#endif
    return options;
}

LinuxShell::LinuxShell(ShellConfig config, ServiceRegistry services, SetupHook setup, LaunchOptions options)
    : config_(std::move(config)), bridge_(bridge::PermissionSet::program(), main_loop_, workers_),
      events_(main_loop_), protection_keys_(config_.identifier), user_folders_(config_.identifier),
      services_(std::move(services)), setup_(std::move(setup)), options_(options)
{
    page_scripts_.emplace_back(page_bridge_script);
    add_window_operations();
    // A GtkApplication, not an AdwApplication, whose start would set libadwaita up before the
    // window's first load: the window does that itself, once the web process is on its way.
    application_ = adopt(gtk_application_new(config_.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
    auto* application = application_.get();
    application_connections_[0] =
        SignalConnection(application, g_signal_connect(application, "startup", G_CALLBACK(on_startup), this));
    application_connections_[1] =
        SignalConnection(application, g_signal_connect(application, "command-line", G_CALLBACK(on_command_line), this));
    application_connections_[2] =
        SignalConnection(application, g_signal_connect(application, "shutdown", G_CALLBACK(on_shutdown), this));
}

LinuxShell::~LinuxShell()
{
    // Bridge calls still running on the workers refer to the bridge and the services.
    workers_.stop();
}

int LinuxShell::run(int argc, char** argv)
{
    // The automation switch belongs to the test harness, not to the services.
    for (int i = 0; i < argc; ++i) {
#if ORVANE_TEST_HOOKS
        if (i > 0 && std::string_view(argv[i]) == automation_argument)
            continue;
#endif
        arguments_.emplace_back(argv[i]);
    }
    end_on_signals();
    // g_application_run would register by itself, but a failed registration there only prints
    // GLib's own line and returns 1. Registered here, it ends like every other failure at start.
    // The name is what g_application_run would give the program (GTK and the accessibility tree
    // know it by it), and it must be set before the registration starts GTK.
    if (!g_get_prgname() && argc > 0) {
        GCharPtr name(g_path_get_basename(argv[0]));
        g_set_prgname(name.get());
    }
    GError* raw_error = nullptr;
    const bool registered = g_application_register(G_APPLICATION(application_.get()), nullptr, &raw_error);
    GErrorPtr error(raw_error);
    if (!registered)
        fatal("error while running tarnwell orvane application: " +
              std::string(error ? error->message : "the registration failed"));
    return g_application_run(G_APPLICATION(application_.get()), argc, argv);
}

void LinuxShell::end_on_signals()
{
    end_signal_sources_ = {
        attach_source(g_unix_signal_source_new(SIGTERM), &on_end_signal<SIGTERM>, this),
        attach_source(g_unix_signal_source_new(SIGINT), &on_end_signal<SIGINT>, this),
        attach_source(g_unix_signal_source_new(SIGHUP), &on_end_signal<SIGHUP>, this),
    };
}

// Without a handler these signals end the process where it stands, and a change the page made
// within the settings store's delay is lost. Handled on the main loop, the signal takes the
// program's own way out: the exit handlers run (the stores are saved, the cookies written)
// exactly as when the window is closed.
template <int Signal>
gboolean LinuxShell::on_end_signal(gpointer self)
{
    const char* name = Signal == SIGTERM ? "SIGTERM" : Signal == SIGINT ? "SIGINT" : "SIGHUP";
    log::info("{} received: ending the program", name);
    static_cast<LinuxShell*>(self)->request_exit();
    return G_SOURCE_CONTINUE;
}

bool LinuxShell::has_window(std::string_view label) const
{
    return main_window_ && main_window_->alive() && main_window_->label() == label;
}

bool LinuxShell::focus_window(std::string_view label)
{
    if (!has_window(label))
        return false;
    main_window_->focus_if_shown();
    return true;
}

void LinuxShell::add_page_script(std::string source)
{
    if (main_window_)
        main_window_->add_page_script(source);
    page_scripts_.push_back(std::move(source));
}

// Runs in the primary instance only: a second start hands its command line over
// before this signal, so no service of a second start does startup work.
//
// The window and its first load come before the services: starting the web and network
// processes takes longer than everything else at start, and they start while the services
// and the setup hook run. The page cannot reach a service before they have: its first
// request is answered on this main loop, which is busy with them until the setup is done.
void LinuxShell::on_startup(GApplication*, gpointer self)
{
    auto* shell = static_cast<LinuxShell*>(self);
    if (!g_application_get_dbus_connection(G_APPLICATION(shell->application_.get())))
        log::warn("no session bus: this start runs as an independent instance and receives no later starts");
    shell->open_main_window();
    if (auto started = shell->services_.start_all(*shell); !started)
        fatal("error while running tarnwell orvane application: " + started.error().message);
    shell->started_ = true;
}

// The first call carries this instance's own command line; every later one is a second
// start of the program that GApplication handed over through the session bus, which goes to
// the service that handles second starts.
int LinuxShell::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self)
{
    auto* shell = static_cast<LinuxShell*>(self);
    if (!shell->set_up_) {
        shell->set_up_ = true;
        if (auto setup = shell->setup_(*shell); !setup)
            fatal("Failed to setup app: " + setup.error().message);
        return 0;
    }
    int argc = 0;
    GStrvPtr argv(g_application_command_line_get_arguments(command_line, &argc));
    std::vector<std::string> arguments(argv.get(), argv.get() + argc);
    const gchar* cwd = g_application_command_line_get_cwd(command_line);
    if (auto* handler = shell->services_.find<SecondStartHandler>())
        handler->on_second_start(*shell, arguments, cwd ? cwd : "");
    return 0;
}

void LinuxShell::on_shutdown(GApplication*, gpointer self)
{
    auto* shell = static_cast<LinuxShell*>(self);
    if (shell->started_)
        shell->services_.exit_all();
    shell->focus_connection_ = {};
    shell->watchdog_.reset();
    shell->main_bridge_.reset();
    shell->navigation_policy_.reset();
    shell->main_window_.reset();
}

namespace {

struct PendingLaunch {
    std::string url;
    std::function<void(Result<void>)> done;
};

void on_launched(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingLaunch> launch(static_cast<PendingLaunch*>(data));
    GError* raw_error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri_finish(result, &raw_error);
    GErrorPtr error(raw_error);
    if (!launched) {
        std::string message = error ? error->message : "no program handles this address";
        log::warn("cannot open {}: {}", loggable_address(launch->url), message);
        launch->done(fail(ErrorKind::platform, message));
        return;
    }
    launch->done({});
}

// The launch's outcome arrives on the main loop; the callbacks need nothing of the shell,
// so a launch that finishes while the program ends touches no freed object.
void launch_default_for_uri(std::string url, GAppLaunchContext* context, std::function<void(Result<void>)> done)
{
    auto* launch = new PendingLaunch{std::move(url), std::move(done)};
    g_app_info_launch_default_for_uri_async(launch->url.c_str(), context, nullptr, on_launched, launch);
}

// How long the file manager may take to answer; one that D-Bus starts first needs a moment.
constexpr int file_manager_timeout_ms = 10'000;

struct PendingReveal {
    std::filesystem::path item;
    GObjectPtr<GAppLaunchContext> context;
    std::function<void(Result<void>)> done;
};

std::string file_uri(const std::filesystem::path& path)
{
    auto file = adopt(g_file_new_for_path(path.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    return uri.get();
}

// Without a file manager that shows items (none on the bus, or one that fails), the folder
// that holds the item opens with the desktop's default program for folders.
void open_containing_folder(std::unique_ptr<PendingReveal> reveal)
{
    auto folder = reveal->item.has_parent_path() ? reveal->item.parent_path() : reveal->item;
    launch_default_for_uri(file_uri(folder), reveal->context.get(), std::move(reveal->done));
}

void on_items_shown(GObject* bus, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingReveal> reveal(static_cast<PendingReveal*>(data));
    GError* raw_error = nullptr;
    CHandle<GVariant, g_variant_unref> answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw_error));
    GErrorPtr error(raw_error);
    if (answer)
        return reveal->done({});
    log::info("no file manager showed {} ({}); opening its folder instead", reveal->item.string(),
              error ? error->message : "no answer");
    open_containing_folder(std::move(reveal));
}

} // namespace

void LinuxShell::open_with_default_handler(const std::string& url, std::function<void(Result<void>)> done)
{
    launch_default_for_uri(url, launch_context().get(), std::move(done));
}

// The desktop's file manager interface: ShowItems selects the items in their folders, in a
// window of the file manager that the desktop brings to the front.
void LinuxShell::show_in_file_manager(const std::filesystem::path& item, std::function<void(Result<void>)> done)
{
    auto reveal = std::make_unique<PendingReveal>(PendingReveal{item, launch_context(), std::move(done)});
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_.get()));
    if (!bus)
        return open_containing_folder(std::move(reveal));
    const std::string uri = file_uri(item);
    const gchar* uris[] = {uri.c_str(), nullptr};
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, file_manager_timeout_ms, nullptr, &on_items_shown, reveal.release());
}

GObjectPtr<GAppLaunchContext> LinuxShell::launch_context() const
{
    if (!main_window_ || !main_window_->alive())
        return nullptr;
    return adopt(G_APP_LAUNCH_CONTEXT(
        gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(main_window_->window())))));
}

void LinuxShell::request_restart()
{
    restart_requested_ = true;
    g_application_quit(G_APPLICATION(application_.get()));
}

void LinuxShell::request_exit()
{
    g_application_quit(G_APPLICATION(application_.get()));
}

void LinuxShell::on_active_changed(GObject* window, GParamSpec*, gpointer self)
{
    auto* shell = static_cast<LinuxShell*>(self);
    bool active = gtk_window_is_active(GTK_WINDOW(window));
    (void)shell->events_.emit(active ? "window://focus" : "window://blur", nullptr, "main");
}

// The window's own operations need GTK; the portable ones are services.
void LinuxShell::add_window_operations()
{
    gtk::add_window_operations(bridge_, [this](std::string_view label) -> MainWindow* {
        return has_window(label) ? main_window_.get() : nullptr;
    });
}

void LinuxShell::prepare_web_context()
{
    web_context_ = webkit_web_context_get_default();
    asset_scheme_ = std::make_unique<AssetScheme>(config_, &find_asset);
    asset_scheme_->register_on(web_context_);

    auto data = user_folders_.folder(UserFolder::data);
    auto cache = user_folders_.folder(UserFolder::cache);
    if (data && cache) {
        network_session_ = adopt(webkit_network_session_new((*data / "webview").c_str(), cache->c_str()));
    } else {
        log::warn("no per-user folders ({}): the web view keeps its data until the program ends",
                  (data ? cache.error() : data.error()).message);
        network_session_ = adopt(webkit_network_session_new_ephemeral());
    }

#if ORVANE_TEST_HOOKS
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(web_context_, TRUE);
        automation_connection_ = SignalConnection(
            web_context_, g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this));
    }
    // Development and tests only: the sandbox's own certificate, when the environment names it.
    apply_trusted_certificate({network_session_.get(), automation_network_session()});
#endif
}

// A view that WebDriver controls loads through WebKit's own session for automation, whatever
// session the view was built with; null without automation.
WebKitNetworkSession* LinuxShell::automation_network_session() const
{
    return options_.automation ? webkit_web_context_get_network_session_for_automation(web_context_) : nullptr;
}

void LinuxShell::open_main_window()
{
    const WindowConfig* config = config_.window("main");
    if (!config)
        fatal("error while running tarnwell orvane application: no window record for main");
    prepare_web_context();

    WebViewOptions options{
        .context = web_context_,
        .network_session = network_session_.get(),
        .controlled_by_automation = options_.automation,
        .page_scripts = page_scripts_,
        .origin = config_.asset_origin(),
    };
    main_window_ = std::make_unique<MainWindow>(*config, options);
    auto gate = bridge::DocumentGate::create(config_.asset_origin());
    if (!gate)
        fatal("error while running tarnwell orvane application: " + gate.error().message);
    main_bridge_ = std::make_unique<WebKitBridge>(main_window_->web_view(), config->label, config_.asset_origin(),
                                                  std::move(*gate), bridge_, events_, main_loop_);
    navigation_policy_ = std::make_unique<NavigationPolicy>(
        main_window_->web_view(), config_.asset_origin(),
        [this](const std::string& address) { open_with_default_handler(address, [](Result<void>) {}); },
        std::initializer_list<WebKitNetworkSession*>{network_session_.get(), automation_network_session()});
    watchdog_ = std::make_unique<WebProcessWatchdog>(
        main_window_->web_view(), [this](WebKitWebProcessTerminationReason reason, std::size_t restarts) {
            main_window_->show_failure(reason, restarts, [this] {
                if (watchdog_)
                    watchdog_->retry();
            });
        });
    main_window_->load(config_.development_url.value_or(config_.asset_origin() + "/"));
    main_window_->build_window(GTK_APPLICATION(application_.get()), *config);
    focus_connection_ = SignalConnection(main_window_->window(), g_signal_connect(main_window_->window(), "notify::is-active",
                                                                                  G_CALLBACK(on_active_changed), this));
    if (config->visible)
        main_window_->present();
}

// WebDriver's input commands (Element Click, Element Send Keys, Perform Actions) answer
// "unsupported operation" whatever is set up here: WebKitGTK's GTK 4 library is built without
// their input simulation. The end-to-end tests make real X input instead (e2e/lib/input.mjs).
void LinuxShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self)
{
    auto* shell = static_cast<LinuxShell*>(self);
    CHandle<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), shell->config_.product_name.c_str());
    webkit_application_info_set_version(info.get(), shell->config_.version.major, shell->config_.version.minor,
                                        shell->config_.version.patch);
    webkit_automation_session_set_application_info(session, info.get());
    shell->session_connection_ =
        SignalConnection(session, g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self));
}

// A WebDriver session drives the program's own window; it never opens another one.
WebKitWebView* LinuxShell::on_automation_create_web_view(WebKitAutomationSession*, gpointer self)
{
    auto* shell = static_cast<LinuxShell*>(self);
    if (!shell->main_window_ || !shell->main_window_->alive())
        return nullptr;
    return shell->main_window_->web_view();
}

} // namespace orvane::gtk
