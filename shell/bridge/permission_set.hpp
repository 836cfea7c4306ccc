#pragma once

#include <span>
#include <string_view>

namespace orvane::bridge {

// The operations each window's page may call, fixed when the program is built.
// Commands are "<service>:<operation>".
class PermissionSet {
public:
    struct Grant {
        std::string_view window;
        std::string_view command;
    };

    constexpr explicit PermissionSet(std::span<const Grant> grants) : grants_(grants) {}

    bool allows(std::string_view window, std::string_view command) const;

    // The set of this program: what the page in window `main` may call.
    static const PermissionSet& program();

private:
    std::span<const Grant> grants_;
};

} // namespace orvane::bridge
