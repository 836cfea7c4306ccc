#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/url.hpp"

namespace orvane {

// Which addresses an operation may reach: an address must match one allowed pattern and
// no denied one. Patterns are globs over the whole address ('*' matches any run of
// characters, slashes included), e.g. "https://*". Immutable; any thread.
class UrlScope {
public:
    UrlScope(std::vector<std::string> allowed, std::vector<std::string> denied = {});

    bool allows(std::string_view address) const;

    // The web schemes an allowed pattern can match, as a libcurl protocol list ("https"),
    // so that redirects cannot leave the scope's schemes.
    std::string protocols() const;

private:
    std::vector<std::string> allowed_;
    std::vector<std::string> denied_;
};

} // namespace orvane
