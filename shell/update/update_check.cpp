/*
 * Asks the update endpoints one after another and turns the first manifest that reads into a
 * decision. check_for_update resolves the addresses, then ask_endpoint fetches each one through
 * the transport into a ManifestSink and sorts the reply into an EndpointAnswer. The kind of answer
 * either ends the loop or moves it to the next address, while an Error in place of an answer ends
 * the whole check.
 */
#include "update/update_check.hpp"

#include "core/log.hpp"
#include "update/endpoint_addresses.hpp"

namespace orvane::update {

namespace {

// A manifest larger than this is no manifest; the transfer stops instead of filling memory.
constexpr std::size_t max_manifest_size = 4u * 1024 * 1024;

// Refusing the head is no transport error, so ask_endpoint still has to look at status after a get
// that succeeded.
class ManifestSink final : public UpdateResponseSink {
public:
    bool on_head(const UpdateResponseHead& head) override
    {
        status = head.status;
        return status >= 200 && status <= 299 && status != 204;
    }
    bool on_body(std::string_view piece) override
    {
        // Tested before the append, so body never grows past the limit. Exactly 4,194,304 bytes
        // still pass; one more fails the transfer, and ask_endpoint then skips the endpoint.
        if (body.size() + piece.size() > max_manifest_size)
            return false;
        body.append(piece);
        return true;
    }

    long status = 0;
    std::string body;
};

// What one endpoint said.
struct EndpointAnswer {
    enum class Kind { skipped, no_update, manifest, unreadable };

    static EndpointAnswer of(Kind kind) { return EndpointAnswer{kind, std::nullopt, std::nullopt}; }

    // Decides which optional is filled: manifest only with Kind::manifest, error only with
    // Kind::unreadable.
    Kind kind = Kind::skipped;
    std::optional<UpdateManifest> manifest;
    std::optional<Error> error;
};

Result<EndpointAnswer> ask_endpoint(const std::string& address, const CheckOptions& options,
                                    const std::string& user_agent, UpdateTransport& transport)
{
    ManifestSink sink;
    UpdateRequest request{address, "application/json", user_agent, options.headers, options.timeout};
    if (auto fetched = transport.get(request, sink); !fetched) {
        log::warn("failed to check for updates: {}", fetched.error().message);
        return EndpointAnswer::of(EndpointAnswer::Kind::skipped);
    }
    // Has to come before the range test: 204 also lies in 200-299, and its empty body would fail
    // as JSON.
    if (sink.status == 204)
        return EndpointAnswer::of(EndpointAnswer::Kind::no_update);
    if (sink.status < 200 || sink.status > 299) {
        log::warn("update endpoint did not respond with a successful status code");
        return EndpointAnswer::of(EndpointAnswer::Kind::skipped);
    }
    // With exceptions turned off, a malformed body gives a discarded value instead of a throw.
    Json answer = Json::parse(sink.body, nullptr, false);
    if (answer.is_discarded())
        return fail(ErrorKind::invalid_argument, "the update endpoint " + address + " answered with invalid JSON");
    auto manifest = read_update_manifest(answer);
    if (!manifest) {
        log::warn("failed to deserialize update response: {}", manifest.error().message);
        return EndpointAnswer{EndpointAnswer::Kind::unreadable, std::nullopt, manifest.error()};
    }
    return EndpointAnswer{EndpointAnswer::Kind::manifest, std::move(*manifest), std::nullopt};
}

} // namespace

std::string updater_user_agent(std::string_view version)
{
    return "orvane-updater/" + std::string(version);
}

Result<std::optional<UpdateOffer>> check_for_update(const std::vector<std::string>& endpoints,
                                                    const UpdateIdentity& identity, const CheckOptions& options,
                                                    UpdateTransport& transport)
{
    auto addresses = endpoint_addresses(endpoints, identity);
    if (!addresses)
        return std::unexpected(addresses.error());

    const std::string user_agent = updater_user_agent(identity.current_version);
    std::optional<Error> remembered;
    for (const auto& address : *addresses) {
        auto answer = ask_endpoint(address, options, user_agent, transport);
        if (!answer)
            return std::unexpected(answer.error());
        switch (answer->kind) {
        case EndpointAnswer::Kind::no_update:
            return std::nullopt;
        case EndpointAnswer::Kind::manifest:
            // Final whatever decide_update answers: when this manifest offers nothing newer, later
            // endpoints are not asked.
            return decide_update(std::move(*answer->manifest), identity);
        case EndpointAnswer::Kind::unreadable:
            // A later unreadable manifest replaces an earlier one. If the first endpoint's
            // manifest is unreadable and the second answers 404, the check fails with the first
            // one's error, not the general message below.
            remembered = std::move(answer->error);
            break;
        case EndpointAnswer::Kind::skipped:
            break;
        }
    }
    if (remembered)
        return std::unexpected(*remembered);
    return fail(ErrorKind::not_found, "Could not fetch a valid release JSON from the remote");
}

} // namespace orvane::update
