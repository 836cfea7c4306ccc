#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::http {

// Which web addresses the page may reach through the HTTP client: an address must match
// one allowed pattern and no denied one. Patterns are globs over the whole address
// ('*' matches any run of characters, slashes included). Immutable; any thread.
class UrlScope {
  public:
    UrlScope(std::vector<std::string> allowed, std::vector<std::string> denied);

    // The scope the window `main` is granted: every https address, nothing denied.
    static UrlScope program();

    bool allows(std::string_view address) const;

    // The URL schemes an allowed pattern can match, as a libcurl protocol list
    // ("https"). Redirects are held to these, so a redirect cannot leave the scope's schemes.
    std::string protocols() const;

  private:
    std::vector<std::string> allowed_;
    std::vector<std::string> denied_;
};

} // namespace orvane::http
