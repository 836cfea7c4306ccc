#include "updater/updater_service.hpp"

#include "bridge/arguments.hpp"
#include "core/log.hpp"
#include "http/http_syntax.hpp"
#include "update/hand_over_record.hpp"
#include "update/release_download.hpp"
#include "update/update_check.hpp"
#include "updater/curl_update_transport.hpp"
#include "updater/release_installer.hpp"

namespace orvane::updater {

namespace {

using bridge::Answer;
using bridge::CallContext;
using bridge::refuse;

#if defined(__x86_64__)
constexpr std::string_view architecture = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view architecture = "aarch64";
#else
#error "the updater knows no release name for this architecture"
#endif

// A found update, kept under its handle until the page downloads it.
struct FoundUpdate {
    update::UpdateOffer offer;
    update::CheckOptions options; // the download uses the check's headers and timeout
};

// Downloaded, verified release bytes, held in memory until they are installed, and the
// version that their signature names.
struct DownloadedRelease {
    std::string bytes;
    update::SemanticVersion version;
};

struct HeaderPair {
    std::string name;
    std::string value;
};

// Accepts exactly a two-element array of strings: ["X-Channel", "beta"] passes, ["X-Channel", 1]
// throws. The name and value are checked here, before they are joined into a header line for the
// request.
void from_json(const Json& json, HeaderPair& out)
{
    if (!json.is_array() || json.size() != 2 || !json[0].is_string() || !json[1].is_string())
        throw bridge::ArgumentError("must be a pair of strings");
    out.name = json[0].get<std::string>();
    out.value = json[1].get<std::string>();
    if (!http::is_token(out.name))
        throw bridge::ArgumentError("must name a valid header: " + out.name);
    if (!http::is_header_value(out.value))
        throw bridge::ArgumentError("must not hold a line break or NUL in the value of " + out.name);
}

struct CheckArgs {
    std::vector<HeaderPair> headers;
    std::optional<std::uint32_t> timeout_ms;
};

// Options that would let the page widen what the updater installs or where it fetches it
// from. Refused by name, whatever their value, rather than ignored, so that a caller sees why.
constexpr const char* widening_options[] = {"allowDowngrades", "target", "proxy"};

void from_json(const Json& args, CheckArgs& out)
{
    bridge::read_optional(args, "headers", out.headers);
    for (const char* option : widening_options)
        if (args.contains(option))
            throw bridge::ArgumentError(option, "is not accepted from the page: the updater installs only newer "
                                                "releases for this platform, fetched from its own endpoints");
    std::optional<bridge::Id> timeout;
    bridge::read_optional(args, "timeout", timeout);
    if (timeout)
        out.timeout_ms = timeout->value;
}

update::CheckOptions check_options(const CheckArgs& args)
{
    update::CheckOptions options;
    for (const auto& header : args.headers)
        options.headers.emplace_back(header.name, header.value);
    if (args.timeout_ms)
        options.timeout = std::chrono::milliseconds(*args.timeout_ms);
    return options;
}

// Shared by download and download_and_install: the handle of the found update, and the channel
// that hears the progress.
struct DownloadArgs {
    bridge::Id rid;
    bridge::Id on_event;
};

void from_json(const Json& args, DownloadArgs& out)
{
    bridge::read_required(args, "rid", out.rid);
    bridge::read_required(args, "onEvent", out.on_event);
}

struct InstallArgs {
    bridge::Id update_rid;
    bridge::Id bytes_rid;
};

void from_json(const Json& args, InstallArgs& out)
{
    bridge::read_required(args, "updateRid", out.update_rid);
    bridge::read_required(args, "bytesRid", out.bytes_rid);
}

// The page's notifier gives up silently for the run, so the updater's failures are logged
// here, once, where they leave the shell.
std::unexpected<Error> refused(std::string_view what, Error error)
{
    // Logged before the error is moved into the answer, as its message may be gone afterwards.
    log::warn("{}: {}", what, error.message);
    return refuse(std::move(error));
}

Json describe(const update::UpdateOffer& offer, std::uint32_t rid, const std::string& current_version,
             bool handed_over)
{
    Json description{{"rid", rid},
                     {"currentVersion", current_version},
                     {"version", offer.manifest.version.to_string()},
                     {"rawJson", offer.manifest.raw},
                     {"handedOver", handed_over}};
    if (offer.manifest.pub_date)
        description["date"] = *offer.manifest.pub_date;
    if (offer.manifest.notes)
        description["body"] = *offer.manifest.notes;
    return description;
}

// Turns a download event into the JSON the page expects. An unknown length is sent as
// contentLength null, so the key is always there, and "Finished" has no data at all.
Json event_json(const update::DownloadEvent& event)
{
    if (const auto* started = std::get_if<update::DownloadStarted>(&event))
        return {{"event", "Started"},
                {"data", {{"contentLength", started->content_length ? Json(*started->content_length) : Json()}}}};
    if (const auto* progress = std::get_if<update::DownloadProgress>(&event))
        return {{"event", "Progress"}, {"data", {{"chunkLength", progress->chunk_length}}}};
    return {{"event", "Finished"}};
}

// Joins only the three numbers, as in "1.4.2"; the result is the current version used in the
// identity, the answers and the user agent.
std::string version_text(const Version& version)
{
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

} // namespace

UpdaterService::UpdaterService(UpdaterOptions options) : options_(std::move(options)) {}

Result<void> UpdaterService::start(ServiceHost& host)
{
    host_ = &host;
    identity_ = {version_text(host.config().version), std::string(host.installer_launcher().release_target()),
                 std::string(architecture)};
    if (!options_.transport)
        options_.transport =
            std::make_shared<CurlUpdateTransport>(http::TlsTrust::from_environment(), host.config().http_limits.stall);
    if (options_.hand_over_record.empty()) {
        if (auto folder = host.user_folders().folder(UserFolder::data))
            options_.hand_over_record = *folder / "update-hand-over.json";
        else
            log::warn("no data folder for the record of handed-over updates ({}): Debian packages are not installed",
                      folder.error().message);
    }

    using bridge::RunOn;
    auto& bridge = host.bridge();
    bridge.add("updater:check", RunOn::workers, [this](const CallContext& call) { return check(call); });
    bridge.add("updater:download", RunOn::workers, [this](const CallContext& call) { return download(call); });
    bridge.add("updater:install", RunOn::workers, [this](const CallContext& call) { return install(call); });
    bridge.add("updater:download_and_install", RunOn::workers,
               [this](const CallContext& call) { return download_and_install(call); });
    return {};
}

void UpdaterService::on_exit()
{
    // Still null when no transport was given and start never ran.
    if (options_.transport)
        options_.transport->stop();
}

Answer UpdaterService::check(const CallContext& call)
{
    auto options = check_options(call.args.get<CheckArgs>());
    auto offer = update::check_for_update(host_->config().updater.endpoints, identity_, options, *options_.transport);
    if (!offer)
        return refused("update check failed", offer.error());
    if (!*offer)
        return bridge::answer();
    auto found = std::make_shared<FoundUpdate>(FoundUpdate{std::move(**offer), std::move(options)});
    const auto& kept = found->offer;
    const bool handed_over = update::HandOverRecord(options_.hand_over_record).was_handed_over(kept.manifest.version);
    const auto rid = call.page.handles().add(found);
    return bridge::answer(describe(kept, rid, identity_.current_version, handed_over));
}

Result<std::string> UpdaterService::download_bytes(const CallContext& call, const update::UpdateOffer& offer,
                                                   const update::CheckOptions& options, std::uint32_t channel)
{
    update::DownloadRequest request{
        offer.file,
        update::ReleaseClaim::of(update::program_name, offer.manifest.version, offer.file.url),
        host_->config().updater.public_key,
        update::updater_user_agent(identity_.current_version),
        options.headers,
        options.timeout};
    auto page = call.page_ref;
    return update::download_release(request, *options_.transport, [&page, channel](const update::DownloadEvent& event) {
        page->send(channel, bridge::Payload{event_json(event)});
    });
}

Answer UpdaterService::download(const CallContext& call)
{
    auto args = call.args.get<DownloadArgs>();
    auto found = call.page.handles().get<FoundUpdate>(args.rid.value);
    if (!found)
        return bridge::HandleTable::refuse_unknown(args.rid.value);
    auto bytes = download_bytes(call, found->offer, found->options, args.on_event.value);
    if (!bytes)
        return refused("update download failed", bytes.error());
    auto release =
        std::make_shared<DownloadedRelease>(DownloadedRelease{std::move(*bytes), found->offer.manifest.version});
    return bridge::answer(call.page.handles().add(std::move(release)));
}

Answer UpdaterService::install(const CallContext& call)
{
    auto args = call.args.get<InstallArgs>();
    if (!call.page.handles().get<FoundUpdate>(args.update_rid.value))
        return bridge::HandleTable::refuse_unknown(args.update_rid.value);
    auto release = call.page.handles().take<DownloadedRelease>(args.bytes_rid.value);
    if (!release)
        return bridge::HandleTable::refuse_unknown(args.bytes_rid.value);
    return install_bytes(release->bytes, release->version);
}

Answer UpdaterService::download_and_install(const CallContext& call)
{
    auto args = call.args.get<DownloadArgs>();
    auto found = call.page.handles().get<FoundUpdate>(args.rid.value);
    if (!found)
        return bridge::HandleTable::refuse_unknown(args.rid.value);
    auto bytes = download_bytes(call, found->offer, found->options, args.on_event.value);
    if (!bytes)
        return refused("update download failed", bytes.error());
    return install_bytes(*bytes, found->offer.manifest.version);
}

Answer UpdaterService::install_bytes(std::string_view release, const update::SemanticVersion& version)
{
    const update::HandOverRecord record(options_.hand_over_record);
    auto installed = ReleaseInstaller(*host_, record).install(release, version);
    if (!installed)
        return refused("update install failed", installed.error());
    if (*installed != InstallOutcome::program_replaced) {
        // The installer replaces the program while this one is gone. It is started before the
        // exit, so that one that cannot be started leaves the program running and the page
        // told why; the installer waits for this program to end (its exit handlers save the
        // settings and the cookies) before it replaces anything.
        log::info("running on_before_exit hook");
        host_->main_loop().post([host = host_] { host->request_exit(); });
    }
    return bridge::answer();
}

} // namespace orvane::updater
