#include "system/url_opener_service.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "bridge/arguments.hpp"
#include "core/external_address.hpp"
#include "core/path_text.hpp"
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

struct RevealArgs {
    std::string path;
};

void from_json(const Json& args, RevealArgs& out)
{
    bridge::read_required(args, "path", out.path);
}

// A file manager is handed only what names an existing file or folder on its own: nothing
// relative to a folder the page cannot see, nothing that the desktop would have to guess at.
Result<std::filesystem::path> item_to_reveal(const std::string& given)
{
    const std::filesystem::path path = without_extended_prefix(path_from_utf8(given));
    if (given.find('\0') != std::string::npos || !path.is_absolute())
        return fail(ErrorKind::invalid_argument, "reveal_item_in_dir needs an absolute path, not " + Json(given).dump());
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::exists(status))
        return fail(ErrorKind::not_found,
                    Json(given).dump() + " does not exist" + (error && error != std::errc::no_such_file_or_directory
                                                                  ? " (" + error.message() + ")"
                                                                  : ""));
    return path.lexically_normal();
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
    // The path is looked at on a worker (a stat can hang on a dead network mount); the file
    // manager is asked from the main loop.
    host.bridge().add_async("opener:reveal_item_in_dir", [&host](const bridge::CallContext& call,
                                                                  bridge::AnyThreadReply reply) {
        auto item = item_to_reveal(call.args.get<RevealArgs>().path);
        if (!item)
            return reply(bridge::refuse(item.error()));
        host.main_loop().post([&host, item = std::move(*item), reply = std::move(reply)] {
            host.show_in_file_manager(item, [reply](Result<void> shown) {
                reply(shown ? bridge::answer() : bridge::Answer(bridge::refuse(shown.error())));
            });
        });
    });
    return {};
}

} // namespace orvane
