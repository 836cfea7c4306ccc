#include "core/glob_match.hpp"

#include <fnmatch.h>

namespace orvane {

bool glob_matches(const std::string& pattern, std::string_view subject)
{
    std::string terminated(subject); // fnmatch needs a terminated string
    return fnmatch(pattern.c_str(), terminated.c_str(), 0) == 0;
}

} // namespace orvane
