#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/url_scope.hpp"

namespace orvane {

// What the program hands to the desktop's default programs: web addresses to the browser,
// mail and telephone addresses to their programs. Nothing else leaves the program.
const UrlScope& external_address_scope();

// The address to hand to the desktop for `url`, or nullopt when it may not leave the
// program (not well formed, or outside external_address_scope()). A mail address loses
// the parameters that would make the mail program attach a file of the user's. Any thread.
std::optional<std::string> address_for_default_handler(std::string_view url);

// `mailto` without its "attach" and "attachment" parameters (names in any case, also
// percent-encoded); every other parameter stays as it was.
std::string without_mail_attachments(std::string_view mailto);

// An address as the log may show it: scheme, host, port and path, without the query and
// the fragment, which may carry a sign-in's state, code or token ("?…" marks a removed
// query). Text that is no address is shown as "an address that cannot be read".
std::string loggable_address(std::string_view url);

} // namespace orvane
