/*
 * Looks up the desktop's default application for a content type and either names it or launches it
 * with one file. Both methods go through default_app and pass its not_found error on unchanged.
 */
#include "platform/linux/gio_file_handlers.hpp"

#include <gio/gio.h>

#include "platform/linux/gobject_ptr.hpp"

namespace orvane::gtk {

namespace {

Result<GObjectPtr<GAppInfo>> default_app(std::string_view content_type)
{
    const std::string type(content_type);
    // FALSE also accepts applications that take only file paths, not just those that support URIs.
    auto app = adopt(g_app_info_get_default_for_type(type.c_str(), FALSE));
    if (!app)
        return fail(ErrorKind::not_found, "the desktop has no default program for " + type);
    return app;
}

} // namespace

Result<std::string> GioFileHandlers::default_program(std::string_view content_type)
{
    auto app = default_app(content_type);
    if (!app)
        return std::unexpected(app.error());
    const char* name = g_app_info_get_display_name(app->get());
    return std::string(name ? name : g_app_info_get_name(app->get()));
}

Result<void> GioFileHandlers::open_with_default_program(std::string_view content_type,
                                                        const std::filesystem::path& file)
{
    auto app = default_app(content_type);
    if (!app)
        return std::unexpected(app.error());
    auto handle = adopt(g_file_new_for_path(file.c_str()));
    // A single list node on the stack is enough: it borrows the file, and handle keeps the
    // reference until the launch call has returned.
    GList files{handle.get(), nullptr, nullptr};
    GError* raw_error = nullptr;
    const bool launched = g_app_info_launch(app->get(), &files, nullptr, &raw_error);
    // Takes ownership before the branch, so a set error is freed on either path.
    GErrorPtr error(raw_error);
    if (!launched)
        return fail(ErrorKind::platform, std::string("cannot start ") + g_app_info_get_name(app->get()) + ": " +
                                             (error ? error->message : "unknown error"));
    return {};
}

} // namespace orvane::gtk
