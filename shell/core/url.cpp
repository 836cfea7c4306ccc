/*
 * Wraps uriparser's C interface behind functions that take a string view and return plain values.
 * Each call builds its own ParsedUrl, asks whether the URI is absolute, and copies out the parts
 * it needs before that object frees them. No state is shared between calls.
 */
#include "core/url.hpp"

#include <algorithm>
#include <vector>

#include <uriparser/Uri.h>

namespace orvane {

namespace {

// One parsed URI; its parts point into `text`, which it keeps.
class ParsedUrl {
public:
    explicit ParsedUrl(std::string_view url) : text_(url)
    {
        const char* error_position = nullptr;
        // The parser stores pointers into the text it is given, so it must read the member copy
        // and not the caller's view.
        parsed_ = uriParseSingleUriA(&uri_, text_.c_str(), &error_position) == URI_SUCCESS;
    }
    // A copy would point into the other object's text and free the same members twice.
    ParsedUrl(const ParsedUrl&) = delete;
    ParsedUrl& operator=(const ParsedUrl&) = delete;
    ~ParsedUrl()
    {
        if (parsed_)
            uriFreeUriMembersA(&uri_);
    }

    // A relative reference such as "a/b" parses successfully but has no scheme, so success alone
    // is not enough.
    bool absolute() const { return parsed_ && uri_.scheme.first; }
    UriUriA& uri() { return uri_; }

    // An absent part has a null `first`; it comes back as an empty string, the same as a part that
    // is present but empty.
    static std::string text_of(const UriTextRangeA& range)
    {
        return range.first ? std::string(range.first, range.afterLast) : std::string();
    }

private:
    std::string text_;
    UriUriA uri_{};
    bool parsed_ = false;
};

std::string lowercase(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool is_well_formed_url(std::string_view url)
{
    // Taking bytes as unsigned keeps those above 0x7F from counting as negative and being refused
    // as control characters.
    if (url.empty() || std::ranges::any_of(url, [](unsigned char c) { return c <= 0x20 || c == 0x7F; }))
        return false;
    return ParsedUrl(url).absolute();
}

std::optional<std::string> url_scheme(std::string_view url)
{
    ParsedUrl parsed(url);
    if (!parsed.absolute())
        return std::nullopt;
    return lowercase(ParsedUrl::text_of(parsed.uri().scheme));
}

std::optional<std::string> normalized_url(std::string_view url)
{
    ParsedUrl parsed(url);
    if (!parsed.absolute() || uriNormalizeSyntaxA(&parsed.uri()) != URI_SUCCESS)
        return std::nullopt;
    int length = 0;
    if (uriToStringCharsRequiredA(&parsed.uri(), &length) != URI_SUCCESS)
        return std::nullopt;
    // The required length leaves out the terminator, so both the buffer and the limit passed below
    // are one larger.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    if (uriToStringA(buffer.data(), &parsed.uri(), length + 1, nullptr) != URI_SUCCESS)
        return std::nullopt;
    return std::string(buffer.data());
}

std::optional<std::string> url_origin(std::string_view url)
{
    ParsedUrl parsed(url);
    if (!parsed.absolute())
        return std::nullopt;
    std::string origin = ParsedUrl::text_of(parsed.uri().scheme) + "://" + ParsedUrl::text_of(parsed.uri().hostText);
    if (auto port = ParsedUrl::text_of(parsed.uri().portText); !port.empty())
        origin += ":" + port;
    return origin;
}

} // namespace orvane
