#pragma once

#include "host/file_handlers.hpp"

namespace orvane::gtk {

// The desktop's default programs for content types, as GIO's MIME associations name them
// (the user's and the system's mimeapps.list). Any thread: GIO guards its database, and a
// program is started without a display launch context.
class GioFileHandlers final : public FileHandlers {
public:
    Result<std::string> default_program(std::string_view content_type) override;
    Result<void> open_with_default_program(std::string_view content_type, const std::filesystem::path& file) override;
};

} // namespace orvane::gtk
