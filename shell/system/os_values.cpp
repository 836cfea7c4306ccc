/*
 * Turns a POSIX locale name into a language tag by text edits alone, without checking that the
 * language exists.
 */
#include "system/os_values.hpp"

namespace orvane {

std::string bcp47_from_posix_locale(std::string_view posix)
{
    // language[_territory][.codeset][@modifier]
    posix = posix.substr(0, posix.find_first_of(".@"));
    // Tested after the cut, so "C.UTF-8" also gives an empty tag.
    if (posix.empty() || posix == "C" || posix == "POSIX")
        return "";
    std::string tag(posix);
    for (char& c : tag)
        if (c == '_')
            c = '-';
    return tag;
}

} // namespace orvane
