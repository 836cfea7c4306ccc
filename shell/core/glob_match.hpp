#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Shell-style wildcard match of the whole subject, as POSIX fnmatch without flags: "*" any
// run of characters ("/" included), "?" one character, "[...]" a set ("[!...]" its
// complement, ranges with "-"), "\" makes the next character plain. A malformed set is
// taken literally. Bytes, not characters. Any thread.
bool glob_matches(const std::string& pattern, std::string_view subject);

} // namespace orvane
