/*
 * Decides which addresses go to the desktop's default programs and in what form, and shortens
 * addresses for the log. An address must be well formed and inside the scope before it is
 * returned; a mailto one then goes through the parameter filter, which compares decoded names but
 * copies the kept parameters as written. The log form is made separately, by cutting the text.
 */
#include "core/external_address.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace orvane {

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A parameter name as a mail program reads it: percent-decoded, in lower case.
std::string parameter_name(std::string_view parameter)
{
    std::string_view raw = parameter.substr(0, parameter.find('='));
    std::string name;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // An escape counts only with both hex digits inside the name: "%61ttach" gives "attach",
        // while a cut-off one such as "%4" stays as plain text.
        if (raw[i] == '%' && i + 2 < raw.size()) {
            const int high = hex_digit(raw[i + 1]);
            const int low = hex_digit(raw[i + 2]);
            if (high >= 0 && low >= 0) {
                name.push_back(static_cast<char>(std::tolower(high * 16 + low)));
                i += 2;
                continue;
            }
        }
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(raw[i]))));
    }
    return name;
}

bool is_attachment(std::string_view parameter)
{
    const std::string name = parameter_name(parameter);
    return name == "attach" || name == "attachment";
}

} // namespace

const UrlScope& external_address_scope()
{
    static const UrlScope scope({"mailto:*", "tel:*", "http://*", "https://*"});
    return scope;
}

std::string without_mail_attachments(std::string_view mailto)
{
    const auto question = mailto.find('?');
    if (question == std::string_view::npos)
        return std::string(mailto);
    std::string result(mailto.substr(0, question));
    // Turns to '&' only once a parameter is kept, so "mailto:a?attach=x&cc=b" becomes
    // "mailto:a?cc=b"; when none is kept, the '?' goes too.
    char separator = '?';
    std::string_view query = mailto.substr(question + 1);
    while (true) {
        const auto amp = query.find('&');
        const std::string_view parameter = query.substr(0, amp);
        if (!parameter.empty() && !is_attachment(parameter)) {
            result.push_back(separator);
            result.append(parameter);
            separator = '&';
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return result;
}

std::optional<std::string> address_for_default_handler(std::string_view url)
{
    if (!is_well_formed_url(url) || !external_address_scope().allows(url))
        return std::nullopt;
    if (url_scheme(url) == "mailto")
        return without_mail_attachments(url);
    return std::string(url);
}

std::string loggable_address(std::string_view url)
{
    const auto cut = url.find_first_of("?#");
    std::string kept(url.substr(0, cut));
    if (!url_scheme(kept))
        return "an address that cannot be read";
    // A '?' after a '#' belongs to the fragment, so the mark is added only when the '?' comes
    // first.
    if (cut != std::string_view::npos && url[cut] == '?')
        kept += "?…";
    return kept;
}

} // namespace orvane
