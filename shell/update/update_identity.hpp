#pragma once

#include <string>
#include <string_view>

namespace orvane::update {

// The program's name: the trusted comment of a release's signature starts with it, and a
// ZIP release holds the program under it.
inline constexpr std::string_view program_name = "tarnwell-orvane";

// Who asks for an update: the program's own version and the platform it runs on. The
// manifest names platforms by key, the target, a hyphen and the architecture.
struct UpdateIdentity {
    std::string current_version; // "2.5.2"
    std::string target;          // "linux"
    std::string arch;            // "x86_64"

    std::string platform_key() const { return target + "-" + arch; }
};

} // namespace orvane::update
