/*
 * Answers WebKit's requests for a custom URI scheme from an in-process asset server. The
 * constructor fixes the scheme name and the content policy, and register_on() ties the scheme and
 * this object to a web context. From then on WebKit calls on_request(), which hands the request to
 * answer(), where it ends either with an error or with a 200 response streamed from memory.
 */
#include "platform/linux/asset_scheme.hpp"

#include "assets/content_policy.hpp"
#include "core/log.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace orvane::gtk {

namespace {

void log_miss(std::string_view missing, std::string_view next)
{
    log::info("asset {} not found; trying {}", missing, next);
}

} // namespace

AssetScheme::AssetScheme(const ShellConfig& config, AssetLookup lookup)
    : scheme_(config.asset_scheme),
      server_(lookup, document_content_policy(config.asset_origin(), config.tile_service_origin), &log_miss)
{
}

void AssetScheme::register_on(WebKitWebContext* context)
{
    // WebKit keeps the bare `this`, with no destroy notify, so the object must neither move nor
    // die while the context can still deliver requests.
    webkit_web_context_register_uri_scheme(context, scheme_.c_str(), &AssetScheme::on_request, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme_.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme_.c_str());
}

void AssetScheme::on_request(WebKitURISchemeRequest* request, gpointer self)
{
    static_cast<const AssetScheme*>(self)->answer(request);
}

void AssetScheme::answer(WebKitURISchemeRequest* request) const
{
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto response = server_.serve(path ? path : "/");
    // A failure of serve() reaches WebKit as NOT_FOUND, whatever its cause.
    if (!response) {
        log::error("{}", response.error().message);
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, response.error().message.c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }

    // Moved to the heap because the stream may read the bytes after this method returns; the
    // GBytes deletes the vector with its last reference.
    auto* body = new std::vector<std::uint8_t>(std::move(response->body));
    GBytesPtr bytes(g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
        body));
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    // The length comes from the GBytes, since response->body has been moved from.
    auto scheme_response =
        adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(scheme_response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(scheme_response.get(), response->content_type.c_str());
    if (!response->content_policy.empty()) {
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Security-Policy", response->content_policy.c_str());
        webkit_uri_scheme_response_set_http_headers(scheme_response.get(), headers); // takes the headers
    }
    webkit_uri_scheme_request_finish_with_response(request, scheme_response.get());
}

} // namespace orvane::gtk
