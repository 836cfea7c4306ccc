#include "http/http_client_service.hpp"

#include <curl/curl.h>
#include <sodium.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <system_error>

#include "bridge/arguments.hpp"
#include "core/atomic_file.hpp"
#include "core/log.hpp"
#include "core/path_text.hpp"
#include "core/url.hpp"
#include "http/cookie_jar.hpp"
#include "http/http_exchange.hpp"
#include "http/http_syntax.hpp"
#include "http/request_plan.hpp"
#include "http/transfer_engine.hpp"

namespace orvane::http {

namespace {

using bridge::Answer;
using bridge::CallContext;
using bridge::refuse;

constexpr std::string_view user_agent = "orvane-http/" ORVANE_HTTP_VERSION;

Result<void> initialise_curl()
{
    // Once per process, before any transfer; libcurl stays initialised until the end.
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    // The first call's code is kept, so a failure is reported again at every later start.
    if (code != CURLE_OK)
        return fail(ErrorKind::platform, std::string("libcurl: ") + curl_easy_strerror(code));
    return {};
}

struct PrepareArgs {
    RequestConfig client_config;
};

void from_json(const Json& args, PrepareArgs& out)
{
    bridge::read_required(args, "clientConfig", out.client_config);
}

// "http:send", "http:cancel".
struct RequestArgs {
    bridge::Id rid;
};

void from_json(const Json& args, RequestArgs& out)
{
    bridge::read_required(args, "rid", out.rid);
}

struct ReadBodyArgs {
    bridge::Id rid;
    bridge::Id stream_channel;
};

void from_json(const Json& args, ReadBodyArgs& out)
{
    bridge::read_required(args, "rid", out.rid);
    bridge::read_required(args, "streamChannel", out.stream_channel);
}

// Header bytes are Latin-1 to the page, as in browsers; JSON needs them as UTF-8.
std::string latin1_to_utf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // Unsigned, because a negative char would fail the range test and spread its sign bits in
        // the shift.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            // Two UTF-8 bytes cover the range 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

} // namespace

HttpClientService::HttpClientService(HttpClientOptions options) : options_(std::move(options)) {}

// The transfer thread stops before the cookie store it uses goes.
HttpClientService::~HttpClientService() = default;

Result<void> HttpClientService::start(ServiceHost& host)
{
    if (auto initialised = initialise_curl(); !initialised)
        return initialised;

    auto file = options_.cookie_file;
    if (file.empty()) {
        if (auto folder = host.user_folders().folder(UserFolder::data))
            file = *folder / ".cookies";
        else
            log::warn("no data folder for the cookie file ({}): cookies are kept until the program ends",
                      folder.error().message);
    }
    if (!file.empty()) {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            log::warn("cannot create {}: {}", path_to_utf8(file.parent_path()), error.message());
        // Services start in the first instance only, before any cookie is saved: temporary
        // files beside the cookie file are what saves cut off by a crash left behind.
        if (auto removed = remove_stale_temporaries(file); !removed)
            log::warn("stale temporary files of {} not removed: {}", path_to_utf8(file), removed.error().message);
    }
    auto jar = CookieJar::open(file);
    if (!jar)
        return std::unexpected(jar.error());
    jar_ = std::move(*jar);
    limits_ = options_.limits.value_or(host.config().http_limits);
    page_origin_ = host.config().asset_origin();
    workers_ = &host.workers();
    auto engine = TransferEngine::start();
    if (!engine)
        return std::unexpected(engine.error());
    engine_ = std::move(*engine);

    auto& bridge = host.bridge();
    using bridge::RunOn;
    bridge.add("http:prepare", RunOn::workers, [this](const CallContext& call) { return prepare(call); });
    bridge.add_async("http:send", [this](const CallContext& call, bridge::AnyThreadReply reply) {
        send(call, std::move(reply));
    });
    bridge.add_async("http:read_body", [this](const CallContext& call, bridge::AnyThreadReply reply) {
        read_body(call, std::move(reply));
    });
    bridge.add("http:cancel", RunOn::workers, [this](const CallContext& call) { return cancel(call); });
    bridge.add_async("http:fetch", [this](const CallContext& call, bridge::AnyThreadReply reply) {
        fetch(call, std::move(reply));
    });
    return {};
}

// Runs before the workers are joined: a send still waiting for its server ends now instead
// of holding the program's exit until libcurl gives up.
void HttpClientService::on_exit()
{
    // Null when start failed early or never ran.
    if (engine_)
        engine_->stop();
    save_cookies();
}

void HttpClientService::warm_up(const std::vector<std::string>& addresses, std::function<void()> opened)
{
    std::set<std::string> origins;
    for (const auto& address : addresses)
        if (auto origin = url_origin(address))
            origins.insert(*origin);
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (const auto& origin : origins) {
        RequestConfig config;
        config.method = "HEAD";
        config.url = origin + "/";
        config.max_redirections = Count{0};
        if (auto prepared = prepare_request(config, {options_.scope, page_origin_, std::string(user_agent)}))
            requests.push_back(std::make_shared<HttpRequest>(std::move(*prepared), engine_));
        else
            log::debug("no early connection to {}: {}", origin, prepared.error().message);
    }
    if (requests.empty()) {
        if (opened)
            opened();
        return;
    }
    // `opened` runs once, after the last transfer has ended.
    auto left = std::make_shared<std::atomic<std::size_t>>(requests.size());
    auto one_ended = [left, opened = std::move(opened)] {
        if (left->fetch_sub(1) == 1 && opened)
            opened();
    };
    for (const auto& request : requests) {
        request->send(options_.trust, limits_, jar_, [this, one_ended](HttpRequest::Outcome sent) {
            if (!sent) {
                log::debug("no early connection: {}", sent.error().message);
                return one_ended();
            }
            if ((*sent)->set_cookies())
                save_cookies_later();
            // Held until its transfer has ended: one stopped before would close the connection.
            auto response = std::move(*sent);
            response->body().when_whole(whole_body_limit, [response, one_ended](const WholeBody&) { one_ended(); });
        });
    }
}

// Writes on the calling thread, so the attempt is over when on_exit returns.
void HttpClientService::save_cookies()
{
    if (!jar_ || jar_->file().empty())
        return;
    if (auto saved = jar_->save(); !saved)
        log::warn("cookies not saved: {}", saved.error().message);
}

// The job captures its own reference to the jar and not this, so it does not depend on the service
// still existing when a worker gets to it.
void HttpClientService::save_cookies_later()
{
    // Not on the transfer thread: a slow disk would hold up every transfer.
    workers_->post([jar = jar_] {
        if (jar->file().empty())
            return;
        if (auto saved = jar->save(); !saved)
            log::warn("cookies not saved: {}", saved.error().message);
    });
}

Result<std::shared_ptr<HttpRequest>> HttpClientService::request_of(const CallContext& call) const
{
    auto args = call.args.get<PrepareArgs>();
    auto prepared = prepare_request(args.client_config, {options_.scope, call.page.origin(), std::string(user_agent)});
    if (!prepared)
        return std::unexpected(prepared.error());
    return std::make_shared<HttpRequest>(std::move(*prepared), engine_);
}

Answer HttpClientService::prepare(const CallContext& call)
{
    auto request = request_of(call);
    if (!request)
        return refuse(request.error());
    return bridge::answer(call.page.handles().add(std::move(*request)));
}

namespace {

// Headers become an array of pairs and not an object, which keeps their order and repeated names
// such as "set-cookie".
Json head_json(const ResponseHead& head)
{
    Json headers = Json::array();
    for (const auto& header : head.headers)
        headers.push_back(Json::array({latin1_to_utf8(header.name), latin1_to_utf8(header.value)}));
    return Json{{"status", head.status},
                {"statusText", std::string(reason_phrase(head.status))},
                {"url", latin1_to_utf8(head.url)},
                {"headers", std::move(headers)}};
}

std::string base64(const std::vector<std::uint8_t>& bytes)
{
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.pop_back(); // the terminating NUL
    return text;
}

} // namespace

void HttpClientService::send(const CallContext& call, bridge::AnyThreadReply reply)
{
    auto rid = call.args.get<RequestArgs>().rid;
    auto request = call.page.handles().get<HttpRequest>(rid.value);
    if (!request)
        return reply(bridge::HandleTable::refuse_unknown(rid.value));
    // The handle stays while the request runs, so that cancel finds it; sending consumes it.
    request->send(options_.trust, limits_, jar_,
                  [this, page = call.page_ref, rid = rid.value, reply](HttpRequest::Outcome response) {
                      page->handles().close(rid);
                      if (!response)
                          return reply(refuse(response.error()));
                      if ((*response)->set_cookies())
                          save_cookies_later();
                      Json result = head_json((*response)->head());
                      result["rid"] = page->handles().add(std::move(*response));
                      reply(bridge::answer(std::move(result)));
                  });
}

void HttpClientService::read_body(const CallContext& call, bridge::AnyThreadReply reply)
{
    auto args = call.args.get<ReadBodyArgs>();
    auto response = call.page.handles().get<HttpResponse>(args.rid.value);
    if (!response)
        return reply(bridge::HandleTable::refuse_unknown(args.rid.value));
    if (!response->claim_body())
        return reply(refuse("the body of response " + std::to_string(args.rid.value) + " is being read already"));

    // The handle stays while the body arrives, so that cancel finds it; the end of the body,
    // or its failure, consumes it. The sink holds the response, whose end would stop the
    // transfer, until then.
    response->body().deliver_to([response, page = call.page_ref, rid = args.rid.value,
                                 channel = args.stream_channel.value, reply](BodyPiece piece) {
        if (!piece) {
            page->handles().close(rid);
            return reply(refuse(piece.error()));
        }
        if (!*piece) {
            page->handles().close(rid);
            page->send(channel, bridge::RawBytes{{1}});
            return reply(bridge::answer());
        }
        auto bytes = std::move(**piece);
        bytes.push_back(0);
        page->send(channel, bridge::RawBytes{std::move(bytes)});
    });
}

void HttpClientService::fetch(const CallContext& call, bridge::AnyThreadReply reply)
{
    auto request = request_of(call);
    if (!request)
        return reply(refuse(request.error()));
    (*request)->send(options_.trust, limits_, jar_, [this, page = call.page_ref, reply](HttpRequest::Outcome sent) {
        if (!sent)
            return reply(refuse(sent.error()));
        if ((*sent)->set_cookies())
            save_cookies_later();
        // The callback holds the response, whose end would stop the transfer, until the body
        // is whole or goes to the page's handles for a read.
        auto response = std::move(*sent);
        response->body().when_whole(whole_body_limit, [response, page, reply](WholeBody whole) {
            if (!whole)
                return reply(refuse(whole.error()));
            Json result = head_json(response->head());
            if (*whole)
                result["body"] = base64(**whole);
            else
                result["rid"] = page->handles().add(response);
            reply(bridge::answer(std::move(result)));
        });
    });
}

Answer HttpClientService::cancel(const CallContext& call)
{
    auto rid = call.args.get<RequestArgs>().rid;
    if (auto request = call.page.handles().get<HttpRequest>(rid.value))
        request->cancel();
    else if (auto response = call.page.handles().get<HttpResponse>(rid.value))
        response->cancel();
    else
        return bridge::HandleTable::refuse_unknown(rid.value);
    return bridge::answer();
}

} // namespace orvane::http
