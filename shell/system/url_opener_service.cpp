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
    host.bridge().add("opener:open_url", bridge::RunOn::main_loop, [&host](const bridge::CallContext& call) {
        auto url = call.args.value("url", std::string());
        if (!is_well_formed_url(url) || !scope().allows(url))
            return bridge::Answer(bridge::refuse("Not allowed to open url " + url));
        // Only the desktop's default program opens an address: a page never picks what runs.
        if (call.args.contains("with") && !call.args["with"].is_null())
            return bridge::Answer(bridge::refuse("opening with a named program is not supported"));
        if (auto opened = host.open_with_default_handler(url); !opened)
            return bridge::Answer(bridge::refuse(opened.error().message));
        return bridge::answer();
    });
    return {};
}

} // namespace orvane
