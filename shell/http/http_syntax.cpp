/*
 * Checks, trims and compares pieces of HTTP header text and maps status codes to their standard
 * phrases. The functions are independent of each other and keep no changing state, so they can be
 * called in any order. They allocate nothing: a trimmed view points into the caller's text and
 * must not outlive it, while a phrase points to static text.
 */
#include "http/http_syntax.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace orvane::http {

// Accepts letters, digits and the listed punctuation, and at least one character: "content-type"
// passes, "a b", "a/b" and the empty text do not.
bool is_token(std::string_view text)
{
    constexpr std::string_view punctuation = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::ranges::all_of(text, [&](char c) {
        // The cast matters for bytes from 0x80 up: where char is signed they are negative, which
        // isalnum does not allow.
        return std::isalnum(static_cast<unsigned char>(c)) || punctuation.find(c) != std::string_view::npos;
    });
}

bool is_header_value(std::string_view text)
{
    // The explicit length is needed because the set begins with NUL; without it the set would be
    // empty and every value would pass. CR and LF are refused because they would end the header
    // line inside the value. An empty value is accepted.
    return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

// Strips spaces and tabs at both ends only: " a b\t" gives "a b", and a blank value becomes empty.
std::string_view trim_header_value(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    // Texts of different length are unequal, so a mere prefix does not match.
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view reason_phrase(long status)
{
    // HTTP/2 and HTTP/3 carry no reason phrase, so the answer comes from this table
    // (RFC 9110 and the IANA status code registry) rather than from the wire.
    static constexpr std::pair<long, std::string_view> phrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {103, "Early Hints"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {207, "Multi-Status"},
        {208, "Already Reported"},
        {226, "IM Used"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Content Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    // Searches by the code alone. A status without an entry, such as 299, gives an empty view and
    // no error.
    auto found = std::ranges::find(phrases, status, &std::pair<long, std::string_view>::first);
    return found == std::ranges::end(phrases) ? std::string_view() : found->second;
}

} // namespace orvane::http
