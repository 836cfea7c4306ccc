#include "fuzz/fuzz_session.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "bridge/arguments.hpp"
#include "http/request_plan.hpp"
#include "tests/support/fakes.hpp"
#include "system/os_values.hpp"

namespace orvane::fuzz {

namespace {

constexpr std::string_view origin = "tarnwell://localhost";
constexpr std::string_view first_screen = "tarnwell://localhost/12/alarm";
// A call whose answer takes longer than this was dropped: nothing in a session waits on
// the network or the desktop.
constexpr std::chrono::seconds answer_deadline{10};
constexpr int max_line_depth = 1000;

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "bridge fault: %s\n", what);
    std::abort();
}

ShellConfig session_config()
{
    ShellConfig config;
    config.product_name = "Tarnwell Orvane";
    config.version = {2, 5, 2};
    config.identifier = "com.tarnwell.quickactions";
    config.windows = {WindowConfig{}};
    config.deep_link_schemes = {"tarnwell-orvane"};
    config.asset_scheme = "tarnwell";
    config.asset_host = "localhost";
    config.http_limits = {std::chrono::seconds(30), std::chrono::seconds(60)};
    return config;
}

const OsValues& os_values()
{
    static const OsValues values = read_os_values();
    return values;
}

} // namespace

// One line of the input (see the header). Members of another type make the line a message
// that is not an object.
struct InputLine {
    bool introduce = false;
    bool commit = false;
    std::string command;
    std::string secret;
    Json args;
    std::string document{first_screen};
};

// Outside the unnamed namespace: the macro also defines a to_json that nothing uses.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(InputLine, introduce, commit, command, secret, args, document)

namespace {

std::optional<InputLine> line_of(const Json& message)
{
    if (!message.is_object())
        return std::nullopt;
    try {
        return message.get<InputLine>();
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

} // namespace

class FuzzSession::Host final : public ServiceHost {
public:
    Host(Executor& main_loop, Executor& call_workers, Executor& later)
        : main_loop_(main_loop), later_(later), timers_(later), bridge_(bridge::PermissionSet::program(), main_loop, call_workers),
          events_(main_loop)
    {
    }

    const ShellConfig& config() const override { return config_; }
    std::span<const std::string> arguments() const override { return arguments_; }
    const std::filesystem::path& program_file() const override { return program_file_; }
    void add_page_script(std::string) override {}
    bridge::Bridge& bridge() override { return bridge_; }
    bridge::EventBus& events() override { return events_; }
    Executor& main_loop() override { return main_loop_; }
    Executor& workers() override { return later_; }
    Timers& timers() override { return timers_; }
    // The desktop reports a launch later, from the main loop.
    void open_with_default_handler(const std::string&, std::function<void(Result<void>)> done) override
    {
        main_loop_.post([done = std::move(done)] { done({}); });
    }
    void show_in_file_manager(const std::filesystem::path&, std::function<void(Result<void>)> done) override
    {
        main_loop_.post([done = std::move(done)] { done({}); });
    }
    void request_restart() override {}
    void request_exit() override {}
    FileHandlers& file_handlers() override { return file_handlers_; }
    InstallerLauncher& installer_launcher() override { return installer_launcher_; }
    ProtectionKeySource& protection_keys() override { return keys_; }
    // The session's services are given their files; nothing reaches the user's own folders.
    const UserFolders& user_folders() const override { return folders_; }

private:
    // The same key every time: which key protects a value makes no difference to the bridge.
    testing::FixedKeySource keys_;
    // No desktop program for any kind of file: nothing leaves the session.
    testing::FakeFileHandlers file_handlers_;
    // Records installers instead of starting them: nothing leaves the session.
    testing::FakeInstallerLauncher installer_launcher_;
    const std::filesystem::path program_file_{"/usr/bin/tarnwell-orvane"};
    testing::NoUserFolders folders_;
    const ShellConfig config_ = session_config();
    const std::vector<std::string> arguments_{"/usr/bin/tarnwell-orvane", "tarnwell-orvane://localhost/12/alarm"};
    Executor& main_loop_;
    Executor& later_;
    QueuedTimers timers_;
    bridge::Bridge bridge_;
    bridge::EventBus events_;
};

FuzzSession::FuzzSession(const std::filesystem::path& folder)
    : host_(std::make_unique<Host>(main_loop_, call_workers_, later_)),
      store_([folder] { return Result<std::filesystem::path>(folder); }),
      http_(http::HttpClientOptions{.cookie_file = folder / ".cookies",
                                    .scope = UrlScope(std::vector<std::string>{}),
                                    .limits = host_->config().http_limits}),
      os_info_(os_values()), gate_(bridge::DocumentGate::create(std::string(origin)).value())
{
    // In the program's order of services; the window's own operations need a display.
    for (Service* service : std::initializer_list<Service*>{&events_, &resources_, &app_info_, &protection_, &opener_,
                                                           &deep_link_, &process_, &os_info_, &http_, &store_})
        if (auto started = service->start(*host_); !started)
            fault("a service did not start");
    page_ = std::make_shared<HeadlessPage>("main", std::string(origin));
}

FuzzSession::~FuzzSession()
{
    // As when the program ends: every open store is saved, the transfers stop.
    for (Service* service : std::initializer_list<Service*>{&opener_, &deep_link_, &process_, &os_info_, &http_, &store_})
        service->on_exit();
    host_->events().forget(*page_);
    page_->handles().clear();
    host_->bridge().app_handles().clear();
    while (later_.run_one() || main_loop_.run_one() || call_workers_.run_one()) {
    }
}

void FuzzSession::handle_line(std::string_view line)
{
    // The session copies and writes the arguments it is given as JSON values, which
    // recurses once per level: deeper values are left out here (deep argument text still
    // reaches the bridge as text).
    Json message = Json::parse(
        line, [](int depth, Json::parse_event_t, Json&) { return depth <= max_line_depth; },
        /*allow_exceptions=*/false);
    auto parsed = line_of(message);
    if (!parsed) {
        call({}, std::string(first_screen));
        return;
    }
    if (parsed->introduce) {
        introduce(parsed->document);
        return;
    }
    if (parsed->commit) {
        commit();
        return;
    }
    bridge::CallMessage call_message{std::move(parsed->command), std::move(parsed->secret), {}};
    if (call_message.secret == "@")
        call_message.secret = current_secret_;
    if (parsed->args.is_string())
        call_message.args = parsed->args.get<std::string>();
    else if (!parsed->args.is_null())
        call_message.args =
            with_references(std::move(parsed->args)).dump(-1, ' ', false, Json::error_handler_t::replace);
    call(std::move(call_message), std::move(parsed->document));
}

void FuzzSession::introduce(const std::string& document_url)
{
    if (auto secret = gate_.introduce(document_url))
        current_secret_ = std::move(*secret);
}

void FuzzSession::commit()
{
    host_->events().forget(*page_);
    page_->handles().clear();
    page_ = std::make_shared<HeadlessPage>("main", std::string(origin));
    gate_.renew();
    current_secret_.clear();
}

void FuzzSession::call(bridge::CallMessage message, std::string document_url)
{
    auto decoded = bridge::decode_call(message, gate_, std::move(document_url));
    if (!decoded)
        return;
    if (decoded->command == "http:prepare" || decoded->command == "http:fetch")
        prepare_within_scope(decoded->args);
    bool answered = false;
    host_->bridge().call(std::move(*decoded), page_, [this, &answered](bridge::Answer answer) {
        if (answered)
            fault("a call was answered twice");
        answered = true;
        if (answer)
            (void)HeadlessPage::envelope_of(*answer);
        note_handles(answer);
    });
    run_until(answered);
    if (!answered)
        fault("a call was never answered");
}

void FuzzSession::prepare_within_scope(const Json& args)
{
    static const UrlScope any_https({"https://*"});
    http::RequestConfig config;
    try {
        config = bridge::required_member<http::RequestConfig>(args, "clientConfig");
    } catch (const bridge::ArgumentError&) {
        return; // refused by the bridge as well
    } catch (const Json::exception&) {
        return;
    }
    (void)http::prepare_request(config, {any_https, std::string(origin), "orvane-http/fuzz"});
}

void FuzzSession::run_until(const bool& done)
{
    const auto deadline = std::chrono::steady_clock::now() + answer_deadline;
    for (;;) {
        while (main_loop_.run_one() || call_workers_.run_one()) {
        }
        if (done || std::chrono::steady_clock::now() >= deadline)
            return;
        // Only another thread (the HTTP client's) can still post the answer.
        main_loop_.wait(std::chrono::milliseconds(10));
    }
}

void FuzzSession::note_handles(const bridge::Answer& answer)
{
    if (!answer)
        return;
    const auto* value = std::get_if<Json>(&*answer);
    if (!value)
        return;
    if (value->is_number_unsigned())
        numbers_.push_back(value->get<std::uint64_t>());
    else if (value->is_object() && value->contains("rid") && (*value)["rid"].is_number_unsigned())
        numbers_.push_back((*value)["rid"].get<std::uint64_t>());
}

Json FuzzSession::with_references(Json args) const
{
    if (!args.is_object())
        return args;
    for (auto& [name, value] : args.items()) {
        if (!value.is_string())
            continue;
        const auto& text = value.get_ref<const std::string&>();
        if (text.size() < 2 || text[0] != '#')
            continue;
        char* end = nullptr;
        unsigned long index = std::strtoul(text.c_str() + 1, &end, 10);
        if (*end == '\0' && index >= 1 && index <= numbers_.size())
            value = numbers_[index - 1];
    }
    return args;
}

void run_input(const std::filesystem::path& folder, std::string_view input)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    FuzzSession session(folder);
    while (!input.empty()) {
        auto end = input.find('\n');
        session.handle_line(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
}

} // namespace orvane::fuzz
