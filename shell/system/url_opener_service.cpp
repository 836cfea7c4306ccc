#include "system/url_opener_service.hpp"

#include <optional>
#include <string>

#include "bridge/arguments.hpp"
#include "core/external_address.hpp"
#include "system/link_click_script.hpp"

namespace orvane {

namespace {

struct OpenUrlArgs {
    std::string url;
    std::optional<std::string> with; // a program to open it with
};

void from_json(const Json& args, OpenUrlArgs& out)
{
    bridge::read_required(args, "url", out.url);
    bridge::read_optional(args, "with", out.with);
}

} // namespace

Result<void> UrlOpenerService::start(ServiceHost& host)
{
    host.add_page_script(link_click_script);
    // Answered with the launch's outcome, so that the page learns when no browser could be
    // started and can offer the address another way.
    host.bridge().add_deferred("opener:open_url", [&host](const bridge::CallContext& call, bridge::Reply reply) {
        auto args = call.args.get<OpenUrlArgs>();
        auto address = address_for_default_handler(args.url);
        if (!address)
            return reply(bridge::refuse("Not allowed to open url " + args.url, ErrorKind::denied));
        // Only the desktop's default program opens an address: a page never picks what runs.
        if (args.with)
            return reply(bridge::refuse("opening with a named program is not supported"));
        host.open_with_default_handler(*address, [reply = std::move(reply)](Result<void> opened) {
            reply(opened ? bridge::answer() : bridge::Answer(bridge::refuse(opened.error())));
        });
    });
    return {};
}

} // namespace orvane
