#include "assets/content_policy.hpp"

#include <array>

#include <spdlog/fmt/fmt.h>

namespace orvane {

std::string document_content_policy(std::string_view own_origin, std::string_view tile_service)
{
    // 'self' and the origin by name: WebKit matches 'self' on a scheme of the program's own
    // only by its scheme and host, the name says the same plainly.
    const std::string self = fmt::format("'self' {}", own_origin);
    const std::array directives{
        std::string("default-src 'none'"),
        fmt::format("script-src {}", self),
        fmt::format("style-src {} 'unsafe-inline'", self),
        fmt::format("font-src {}", self),
        // The map draws its tiles, glyphs and sprite; its controls' icons are data: images.
        fmt::format("img-src {} data: blob: {}", self, tile_service),
        fmt::format("connect-src {} {}", self, tile_service),
        // The map renderer runs its workers from a blob of its own script; the units screen
        // starts a module worker from the program's files.
        fmt::format("worker-src {} blob:", self),
        std::string("child-src blob:"),
        fmt::format("manifest-src {}", self),
        std::string("object-src 'none'"),
        // The document names its own base ("/"); an injected one cannot point elsewhere.
        std::string("base-uri 'self'"),
        std::string("frame-src 'none'"),
        std::string("frame-ancestors 'none'"),
        std::string("form-action 'none'"),
    };
    return fmt::format("{}", fmt::join(directives, "; "));
}

} // namespace orvane
