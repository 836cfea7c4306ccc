/*
 * Carries out one updater request per get call as a blocking libcurl transfer. get sets up a fresh
 * handle, and during curl_easy_perform libcurl calls Delivery::receive for the data and
 * abort_when_stopped for the stop flag. Delivery records why the sink ended a transfer, and get
 * uses that afterwards to tell a refused head, which is a success, from a body cut short. The stop
 * flag is the state that concurrent calls share with stop().
 */
#include "updater/curl_update_transport.hpp"

#include <curl/curl.h>

#include "core/c_handle.hpp"

namespace orvane::updater {

namespace {

using EasyPtr = CHandle<CURL, curl_easy_cleanup>;
using ListPtr = CHandle<curl_slist, curl_slist_free_all>;

// Hands the response to the sink: the head with the first piece of the body (libcurl
// passes no body of a redirect it follows), or after the transfer when there was none.
class Delivery {
public:
    Delivery(CURL* easy, update::UpdateResponseSink& sink) : easy_(easy), sink_(sink) {}

    // Static because libcurl takes a plain function pointer; `self` is the Delivery set as
    // CURLOPT_WRITEDATA. Returning anything but the full length makes the transfer end with
    // CURLE_WRITE_ERROR.
    static std::size_t receive(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto& delivery = *static_cast<Delivery*>(self);
        const std::size_t length = size * count;
        if (!delivery.deliver_head() || !delivery.sink_.on_body(std::string_view(data, length))) {
            delivery.stopped_by_sink_ = true;
            return CURL_WRITEFUNC_ERROR;
        }
        return length;
    }

    // False when the sink does not want the body.
    bool deliver_head()
    {
        // Called for every piece and once more after the transfer, yet the sink sees the head
        // once; later calls repeat its first answer.
        if (head_delivered_)
            return wanted_;
        head_delivered_ = true;
        update::UpdateResponseHead head;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &head.status);
        // libcurl reports -1 when the length is unknown, and content_length then stays empty.
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
            head.content_length = static_cast<std::uint64_t>(length);
        wanted_ = sink_.on_head(head);
        return wanted_;
    }

    // Whether the transfer ended because the sink said no to the head, not to the body.
    bool refused_head() const { return head_delivered_ && !wanted_; }
    bool stopped_by_sink() const { return stopped_by_sink_; }

private:
    CURL* easy_;
    update::UpdateResponseSink& sink_;
    bool head_delivered_ = false;
    bool wanted_ = false;
    bool stopped_by_sink_ = false;
};

// The static's initialisation runs once even when several threads arrive together, and a failure
// is kept and reported to each later call.
Result<void> initialise_curl()
{
    // Once per process, before the first transfer; libcurl keeps its own count.
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK)
        return fail(ErrorKind::platform, std::string("libcurl: ") + curl_easy_strerror(code));
    return {};
}

// libcurl asks this about once a second and whenever data moves: non-zero ends the transfer.
int abort_when_stopped(void* stopped, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // The pointer has to be the one given as CURLOPT_XFERINFODATA, the transport's stopped_ flag.
    return static_cast<std::atomic<bool>*>(stopped)->load() ? 1 : 0;
}

ListPtr header_lines(const update::UpdateRequest& request)
{
    curl_slist* list = nullptr;
    auto append = [&list](const std::string& line) {
        // curl_slist_append returns null on failure and leaves the old list alone, so overwriting
        // `list` unconditionally would lose it.
        if (auto* longer = curl_slist_append(list, line.c_str()))
            list = longer;
    };
    for (const auto& [name, value] : request.headers)
        append(name + ": " + value);
    append("Accept: " + request.accept);
    return ListPtr(list);
}

} // namespace

CurlUpdateTransport::CurlUpdateTransport(http::TlsTrust trust, std::chrono::seconds stall)
    : trust_(std::move(trust)), stall_(stall)
{
}

Result<void> CurlUpdateTransport::get(const update::UpdateRequest& request, update::UpdateResponseSink& sink)
{
    // Refuses new transfers after stop(); one already under way is ended by abort_when_stopped.
    if (stopped_)
        return fail(ErrorKind::io, "the updater has stopped");
    if (auto initialised = initialise_curl(); !initialised)
        return initialised;
    EasyPtr easy(curl_easy_init());
    if (!easy)
        return fail(ErrorKind::platform, "libcurl: cannot create a transfer");
    CURL* handle = easy.get();
    Delivery delivery(handle, sink);
    ListPtr headers = header_lines(request);
    // Zeroed so that an empty first byte shows below that libcurl wrote no message of its own.
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its timeouts, which would not suit transfers running on
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
    // A release and its manifest come over HTTPS only, however often they are redirected.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trust_.ca_file.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, trust_.ca_file.c_str());
    if (!trust_.ca_dir.empty())
        curl_easy_setopt(handle, CURLOPT_CAPATH, trust_.ca_dir.c_str());
    const long stall_seconds = static_cast<long>(stall_.count());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, stall_seconds);
    // Together these two fail a transfer that stays below 1 byte per second for the stall time. A
    // slow but steady download has no overall limit unless the request sets a timeout.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stall_seconds);
    if (request.timeout)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
    // libcurl calls the progress function only while NOPROGRESS is 0; without this line stop()
    // would not reach a running transfer.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &abort_when_stopped);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stopped_);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Delivery::receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &delivery);

    const CURLcode code = curl_easy_perform(handle);
    // Must come before the next test, because receive sets stopped_by_sink_ for a refused head as
    // well. With a 404 whose body the sink declines, get succeeds and the caller judges the status
    // it was given.
    if (code == CURLE_WRITE_ERROR && delivery.refused_head())
        return {};
    if (code == CURLE_WRITE_ERROR && delivery.stopped_by_sink())
        return fail(ErrorKind::io, "the response from " + request.url + " is larger than the updater takes");
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return fail(ErrorKind::io, "the updater has stopped");
    if (code != CURLE_OK)
        return fail(ErrorKind::io, std::string(error[0] ? error : curl_easy_strerror(code)));
    // For a response without a body receive may never have run, so the sink gets its head here;
    // otherwise this call changes nothing.
    delivery.deliver_head();
    return {};
}

} // namespace orvane::updater
