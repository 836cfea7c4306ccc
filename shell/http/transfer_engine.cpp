#include "http/transfer_engine.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>

#include <spdlog/fmt/fmt.h>

#include "core/log.hpp"
#include "http/http_syntax.hpp"

namespace orvane::http {

TlsTrust TlsTrust::from_environment()
{
    auto read = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    if (auto bundle = read("CURL_CA_BUNDLE"); !bundle.empty())
        return {.ca_file = bundle, .ca_dir = {}};
    return {.ca_file = read("SSL_CERT_FILE"), .ca_dir = read("SSL_CERT_DIR")};
}

// --- Transfer --------------------------------------------------------------------------

namespace {

bool has_header(const HeaderList& headers, std::string_view name)
{
    for (const auto& header : headers)
        if (equals_ignoring_case(header.name, name))
            return true;
    return false;
}

// libcurl sends "Name;" for a header with an empty value; "Name:" would remove it.
std::string wire_line(const HeaderField& header)
{
    return header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
}

} // namespace

Transfer::Transfer(NetworkRequest request, HttpLimits limits, std::shared_ptr<CookieJar> jar)
    : request_(std::move(request)), limits_(limits), jar_(std::move(jar))
{
}

Result<std::shared_ptr<Transfer>> Transfer::create(NetworkRequest request, const TlsTrust& trust,
                                                   HttpLimits limits, std::shared_ptr<CookieJar> jar)
{
    std::shared_ptr<Transfer> transfer(new Transfer(std::move(request), limits, std::move(jar)));
    if (auto configured = transfer->configure(trust); !configured)
        return std::unexpected(configured.error());
    return transfer;
}

Result<void> Transfer::configure(const TlsTrust& trust)
{
    easy_.reset(curl_easy_init());
    if (!easy_)
        return fail(ErrorKind::internal, "cannot create a transfer");

    CURLcode problem = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (problem == CURLE_OK)
            problem = curl_easy_setopt(easy_.get(), option, value);
    };
    const auto& request = request_;

    set(CURLOPT_URL, request.url.c_str());
    // The request and every redirect stay on the schemes the scope allows.
    set(CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
    set(CURLOPT_REDIR_PROTOCOLS_STR, request.protocols.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, error_.data());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &Transfer::receive_header);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &Transfer::receive_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    // The one cookie store; the empty file name switches the cookie engine on.
    set(CURLOPT_SHARE, jar_->share());
    set(CURLOPT_COOKIEFILE, "");

    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trust.ca_file.empty())
        set(CURLOPT_CAINFO, trust.ca_file.c_str());
    if (!trust.ca_dir.empty())
        set(CURLOPT_CAPATH, trust.ca_dir.c_str());

    set(CURLOPT_FOLLOWLOCATION, request.redirect_limit > 0 ? 1L : 0L);
    if (request.redirect_limit > 0)
        set(CURLOPT_MAXREDIRS, request.redirect_limit);
    if (request.connect_timeout_ms)
        set(CURLOPT_CONNECTTIMEOUT_MS, *request.connect_timeout_ms);
    // Every transfer ends by itself: a connection that went dead (after a suspend, a network
    // change, a hung proxy) would otherwise wait for ever, since TCP alone never notices.
    // Under one byte a second for the stall time is a stall. The total limit covers every
    // transfer: the page's requests and responses are API calls whose bodies are whole
    // byte arrays, never a stream meant to run for minutes.
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.stall.count()));
    set(CURLOPT_TIMEOUT, static_cast<long>(limits_.total.count()));
    if (request.proxy) {
        set(CURLOPT_PROXY, request.proxy->url.c_str());
        if (request.proxy->username)
            set(CURLOPT_PROXYUSERNAME, request.proxy->username->c_str());
        if (request.proxy->password)
            set(CURLOPT_PROXYPASSWORD, request.proxy->password->c_str());
        if (request.proxy->no_proxy)
            set(CURLOPT_NOPROXY, request.proxy->no_proxy->c_str());
    }

    // POST goes through libcurl's POST mode, so that 301, 302 and 303 turn it into a GET as
    // browsers do; other methods with a body are POST mode under their own name.
    const bool posts = request.body || request.method == "POST";
    if (request.method == "HEAD")
        set(CURLOPT_NOBODY, 1L);
    else if (!posts && request.method == "GET")
        set(CURLOPT_HTTPGET, 1L);
    else if (posts) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body ? request.body->size() : 0));
        set(CURLOPT_POSTFIELDS,
            request.body ? static_cast<const void*>(request.body->data()) : static_cast<const void*>(""));
    }
    if (request.method != "GET" && request.method != "HEAD" && request.method != "POST")
        set(CURLOPT_CUSTOMREQUEST, request.method.c_str());

    // Decode what libcurl can, unless the page asked for an encoding itself (a range
    // request asks for "identity").
    if (!has_header(request.headers, "accept-encoding"))
        set(CURLOPT_ACCEPT_ENCODING, "");

    auto append = [&](const std::string& line) {
        if (auto* extended = curl_slist_append(header_lines_.get(), line.c_str())) {
            (void)header_lines_.release(); // the first line of `extended` now
            header_lines_.reset(extended);
        } else if (problem == CURLE_OK)
            problem = CURLE_OUT_OF_MEMORY;
    };
    for (const auto& header : request.headers)
        append(wire_line(header));
    // Nothing the page did not ask for: no form content type on a POST, no "Expect".
    if (posts && !has_header(request.headers, "content-type"))
        append("Content-Type:");
    if (!has_header(request.headers, "expect"))
        append("Expect:");
    set(CURLOPT_HTTPHEADER, header_lines_.get());

    if (problem != CURLE_OK)
        return fail(ErrorKind::invalid_argument, curl_easy_strerror(problem));
    return {};
}

std::size_t Transfer::receive_header(char* data, std::size_t size, std::size_t count, void* self)
{
    // A count other than the one given stops the transfer before libcurl follows a redirect.
    return static_cast<Transfer*>(self)->header_line(std::string_view(data, size * count)) ? size * count : 0;
}

bool Transfer::header_line(std::string_view line)
{
    if (head_published_)
        return true; // trailers of a chunked body
    while (line.ends_with('\n') || line.ends_with('\r'))
        line.remove_suffix(1);

    if (line.starts_with("HTTP/")) {
        // A new response begins: an interim one, a redirect, or the final one.
        receiving_ = {};
        auto space = line.find(' ');
        if (space != std::string_view::npos)
            receiving_.status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
        return true;
    }
    if (!line.empty())
        return true; // a header line: libcurl keeps it, and hands the response's over below
    // The blank line ends one response's head.
    const long status = receiving_.status;
    if (status >= 100 && status < 200)
        return true;
    receiving_.headers = received_headers();
    if (has_header(receiving_.headers, "set-cookie"))
        set_cookies_ = true;
    // libcurl follows a 3xx with a Location whenever following is on; that response
    // is not the one the page gets.
    const bool followed = request_.redirect_limit > 0 && status >= 300 && status < 400 &&
                          has_header(receiving_.headers, "location");
    if (followed)
        return redirect_allowed(receiving_.headers);
    publish_head();
    return true;
}

// Every hop of a redirect stays inside the request's scope, not only on its schemes: the
// next address, resolved as libcurl resolves it, is checked before libcurl asks it anything.
bool Transfer::redirect_allowed(const HeaderList& headers)
{
    std::string location;
    for (const auto& header : headers)
        if (equals_ignoring_case(header.name, "location"))
            location = header.value;
    char* current = nullptr;
    curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &current);
    CHandle<CURLU, curl_url_cleanup> url(curl_url());
    char* text = nullptr;
    const bool resolved = url && current && curl_url_set(url.get(), CURLUPART_URL, current, 0) == CURLUE_OK &&
                          curl_url_set(url.get(), CURLUPART_URL, location.c_str(),
                                       CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
                          curl_url_get(url.get(), CURLUPART_URL, &text, 0) == CURLUE_OK;
    std::string target = resolved ? std::string(text) : location;
    curl_free(text);
    if (resolved && request_.scope.allows(target))
        return true;
    refused_redirect_ = std::move(target);
    return false;
}

// The headers of the response whose head just ended, in the order they came, as libcurl's
// header API gives them (folded lines joined, names as sent).
HeaderList Transfer::received_headers() const
{
    HeaderList headers;
    for (curl_header* header = curl_easy_nextheader(easy_.get(), CURLH_HEADER, -1, nullptr); header;
         header = curl_easy_nextheader(easy_.get(), CURLH_HEADER, -1, header))
        headers.push_back({header->name, std::string(trim_header_value(header->value ? header->value : ""))});
    return headers;
}

void Transfer::publish_head()
{
    if (head_published_)
        return;
    head_published_ = true;
    char* url = nullptr;
    if (curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        receiving_.url = url;
    if (receiving_.status == 0)
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &receiving_.status);
    stream_->publish_head(std::move(receiving_));
}

std::size_t Transfer::receive_body(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* transfer = static_cast<Transfer*>(self);
    transfer->publish_head(); // only the final response has a body that reaches here
    std::span bytes(reinterpret_cast<const std::uint8_t*>(data), size * count);
    return transfer->stream_->offer(bytes) ? bytes.size() : CURL_WRITEFUNC_PAUSE;
}

void Transfer::complete(CURLcode code)
{
    if (code == CURLE_OK) {
        publish_head();
        stream_->finish();
        return;
    }
    stream_->fail(failure_message(code));
}

std::string Transfer::failure_message(CURLcode code) const
{
    if (!refused_redirect_.empty())
        return "url not allowed on the configured scope: " + refused_redirect_;
    std::string detail = error_[0] ? std::string(error_.data()) : std::string(curl_easy_strerror(code));
    if (code != CURLE_OPERATION_TIMEDOUT)
        return detail;
    // libcurl reports the stall, the total limit and a connect time-out with one code; the
    // time spent tells them apart. The page gets a sentence a user understands, libcurl's
    // text stays behind it for whoever reads the log.
    curl_off_t spent_us = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_TOTAL_TIME_T, &spent_us);
    // libcurl's own clock starts a little before the time it reports: a total time-out
    // shows as a hair under the limit.
    const auto spent = std::chrono::microseconds(spent_us) + std::chrono::milliseconds(250);
    if (spent >= limits_.total)
        return fmt::format("the request took longer than {} s ({})", limits_.total.count(), detail);
    // Nothing came for at least the stall time, whichever check fired (a page's own
    // connect time-out shorter than that keeps libcurl's text).
    if (spent >= limits_.stall)
        return fmt::format("the server sent nothing for {} s ({})", limits_.stall.count(), detail);
    return detail;
}

// --- TransferEngine --------------------------------------------------------------------

Result<std::shared_ptr<TransferEngine>> TransferEngine::start()
{
    std::shared_ptr<TransferEngine> engine(new TransferEngine());
    engine->multi_.reset(curl_multi_init());
    if (!engine->multi_)
        return fail(ErrorKind::internal, "cannot create the transfer engine");
    engine->thread_ =
        std::jthread([raw = engine.get()](std::stop_token stop) { raw->loop(std::move(stop)); });
    return engine;
}

namespace {

constexpr std::string_view engine_stopped = "the HTTP client has stopped";

} // namespace

TransferEngine::~TransferEngine()
{
    stop();
}

void TransferEngine::stop()
{
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    curl_multi_wakeup(multi_.get());
    thread_.join();
}

void TransferEngine::give(Command command)
{
    bool taken = false;
    {
        std::lock_guard lock(mutex_);
        if (!stopped_) {
            commands_.push_back(std::move(command));
            taken = true;
        }
    }
    if (taken)
        curl_multi_wakeup(multi_.get());
    else
        command.transfer->stream()->fail(std::string(engine_stopped));
}

void TransferEngine::run(std::shared_ptr<Transfer> transfer)
{
    // A reader that caught up lets a paused transfer go on.
    std::weak_ptr<TransferEngine> engine = weak_from_this();
    std::weak_ptr<Transfer> paused = transfer;
    transfer->stream()->on_drained([engine, paused] {
        auto self = engine.lock();
        auto resumed = paused.lock();
        if (self && resumed)
            self->give({Action::resume, std::move(resumed), {}});
    });
    give({Action::run, std::move(transfer), {}});
}

void TransferEngine::abort(std::shared_ptr<Transfer> transfer, std::string reason)
{
    give({Action::abort, std::move(transfer), std::move(reason)});
}

void TransferEngine::loop(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        std::vector<Command> commands;
        {
            std::lock_guard lock(mutex_);
            commands.swap(commands_);
        }
        for (auto& command : commands)
            apply(command);
        int still_running = 0;
        if (auto code = curl_multi_perform(multi_.get(), &still_running); code != CURLM_OK)
            log::error("HTTP transfers stalled: {}", curl_multi_strerror(code));
        collect_finished();
        curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
    }

    std::vector<Command> left;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        left.swap(commands_);
    }
    // Outside the lock: a failing stream calls its readers back, and they may give commands.
    for (auto& command : left)
        command.transfer->stream()->fail(std::string(engine_stopped));
    auto running = std::move(running_);
    running_.clear();
    for (auto& [easy, transfer] : running) {
        curl_multi_remove_handle(multi_.get(), easy);
        transfer->stream()->fail(std::string(engine_stopped));
    }
}

void TransferEngine::apply(Command& command)
{
    Transfer& transfer = *command.transfer;
    switch (command.action) {
    case Action::run:
        if (transfer.aborted_)
            return;
        if (auto code = curl_multi_add_handle(multi_.get(), transfer.easy_.get()); code != CURLM_OK) {
            transfer.stream()->fail(curl_multi_strerror(code));
            return;
        }
        running_.emplace(transfer.easy_.get(), std::move(command.transfer));
        return;
    case Action::abort:
        transfer.aborted_ = true;
        remove(transfer);
        transfer.stream()->fail(std::move(command.reason));
        return;
    case Action::resume:
        if (running_.contains(transfer.easy_.get()))
            curl_easy_pause(transfer.easy_.get(), CURLPAUSE_CONT);
        return;
    }
}

void TransferEngine::collect_finished()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const CURLcode result = message->data.result; // the message dies with the removal
        auto found = running_.find(message->easy_handle);
        if (found == running_.end())
            continue;
        auto transfer = std::move(found->second);
        running_.erase(found);
        curl_multi_remove_handle(multi_.get(), transfer->easy_.get());
        transfer->complete(result);
    }
}

void TransferEngine::remove(Transfer& transfer)
{
    auto found = running_.find(transfer.easy_.get());
    if (found == running_.end())
        return;
    // Before the entry, which may own the handle.
    curl_multi_remove_handle(multi_.get(), transfer.easy_.get());
    running_.erase(found);
}

} // namespace orvane::http
