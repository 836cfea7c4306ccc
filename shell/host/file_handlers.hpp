#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace orvane {

// The desktop's programs for kinds of file, by content type ("application/vnd.debian.
// binary-package"). Implemented by the platform backend; any thread.
class FileHandlers {
public:
    virtual ~FileHandlers() = default;
    // The name of the default program for the content type; not_found when none is set.
    virtual Result<std::string> default_program(std::string_view content_type) = 0;
    // Starts the default program for the content type with the file and does not wait
    // for it; not_found when none is set.
    virtual Result<void> open_with_default_program(std::string_view content_type,
                                                   const std::filesystem::path& file) = 0;
};

} // namespace orvane
