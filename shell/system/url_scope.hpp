#pragma once

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace orvane {

// Address patterns in which "*" stands for any text, e.g. "https://*".
class UrlScope {
public:
    UrlScope(std::initializer_list<std::string_view> allowed, std::initializer_list<std::string_view> denied = {})
        : allowed_(allowed), denied_(denied)
    {
    }

    // Whether a well-formed address matches an allowed pattern and no denied one.
    bool allows(std::string_view url) const;

private:
    std::vector<std::string_view> allowed_;
    std::vector<std::string_view> denied_;
};

bool glob_match(std::string_view pattern, std::string_view text);

// An absolute URI (RFC 3986) without control characters or spaces.
bool is_well_formed_url(std::string_view url);

} // namespace orvane
