/*
 * Fetches a release into memory between two signature checks. The claim is verified before the
 * request, the transport then feeds the response to a ReleaseSink, which collects the bytes and
 * reports events, and the complete body is verified last. The bytes are returned only if that
 * final check passes.
 */
#include "update/release_download.hpp"

#include "update/release_signature.hpp"

namespace orvane::update {

namespace {

// Holds the callback by reference, so the function passed in must outlive the sink.
class ReleaseSink final : public UpdateResponseSink {
public:
    explicit ReleaseSink(const std::function<void(const DownloadEvent&)>& on_event) : on_event_(on_event) {}

    bool on_head(const UpdateResponseHead& head) override
    {
        status = head.status;
        // Refusing the head leaves started false while status is kept, from which download_release
        // builds its message.
        if (status < 200 || status > 299)
            return false;
        started = true;
        on_event_(DownloadStarted{head.content_length});
        return true;
    }
    bool on_body(std::string_view piece) override
    {
        // Tested before appending, so the buffer never exceeds the limit; a body of exactly 512
        // MiB still passes.
        if (bytes.size() + piece.size() > max_release_size)
            return false;
        bytes.append(piece);
        // Carries the size of this piece, not a running total.
        on_event_(DownloadProgress{piece.size()});
        return true;
    }

    long status = 0;
    bool started = false;
    std::string bytes;

private:
    const std::function<void(const DownloadEvent&)>& on_event_;
};

} // namespace

Result<std::string> download_release(const DownloadRequest& request, UpdateTransport& transport,
                                     const std::function<void(const DownloadEvent&)>& on_event)
{
    // A signature for another release is refused before anything is downloaded.
    if (auto claimed = verify_release_claim(request.public_key, request.file.signature, request.claim); !claimed)
        return std::unexpected(claimed.error());
    ReleaseSink sink(on_event);
    UpdateRequest get{request.file.url, "application/octet-stream", request.user_agent, request.headers,
                      request.timeout};
    if (auto fetched = transport.get(get, sink); !fetched)
        return std::unexpected(fetched.error());
    if (!sink.started)
        return fail(ErrorKind::io, "Download request failed with status: " + std::to_string(sink.status));
    // Sent before the verification, so a listener must not take it as acceptance of the release.
    on_event(DownloadFinished{});
    if (auto verified = verify_release_signature(sink.bytes, request.public_key, request.file.signature, request.claim);
        !verified)
        return std::unexpected(verified.error());
    // The move is explicit because a member of a local object is not moved implicitly on return.
    return std::move(sink.bytes);
}

} // namespace orvane::update
