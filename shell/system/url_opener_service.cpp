#include "system/url_opener_service.hpp"

#include "system/link_click_script.hpp"

namespace orvane {

const UrlScope& UrlOpenerService::scope()
{
    static const UrlScope opener_scope({"mailto:*", "tel:*", "http://*", "https://*"});
    return opener_scope;
}

Result<void> UrlOpenerService::start(ServiceHost& host)
{
    host.add_page_script(link_click_script);
    // Answered with the launch's outcome, so that the page learns when no browser could be
    // started and can offer the address another way.
    host.bridge().add_deferred("opener:open_url", [&host](const bridge::CallContext& call, bridge::Reply reply) {
        auto url = call.args.value("url", std::string());
        if (!is_well_formed_url(url) || !scope().allows(url))
            return reply(bridge::refuse("Not allowed to open url " + url));
        // Only the desktop's default program opens an address: a page never picks what runs.
        if (call.args.contains("with") && !call.args["with"].is_null())
            return reply(bridge::refuse("opening with a named program is not supported"));
        host.open_with_default_handler(url, [reply = std::move(reply)](Result<void> opened) {
            reply(opened ? bridge::answer() : bridge::Answer(bridge::refuse(opened.error().message)));
        });
    });
    return {};
}

} // namespace orvane
