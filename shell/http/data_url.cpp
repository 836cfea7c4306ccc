#include "http/data_url.hpp"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <optional>

#include "core/c_handle.hpp"
#include "http/http_syntax.hpp"

namespace orvane::http {

namespace {

constexpr std::string_view process_failure = "failed to process data url";
constexpr std::string_view decode_failure = "failed to decode data url into bytes";
constexpr std::string_view default_mime_type = "text/plain;charset=US-ASCII";

bool is_ascii_whitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view trim_ascii_whitespace(std::string_view text)
{
    while (!text.empty() && is_ascii_whitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_ascii_whitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::optional<std::string> percent_decode(std::string_view text)
{
    int length = 0;
    CHandle<char, curl_free> decoded(
        curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length));
    if (!decoded)
        return std::nullopt;
    return std::string(decoded.get(), static_cast<std::size_t>(length));
}

// The browsers' forgiving base64: whitespace is ignored and the padding is optional.
std::optional<std::vector<std::uint8_t>> forgiving_base64_decode(std::string_view text)
{
    std::string compact;
    std::ranges::copy_if(text, std::back_inserter(compact), [](char c) { return !is_ascii_whitespace(c); });
    // Padding goes in two steps: "QQ==" shrinks from 4 characters to 3 here and to 2 below.
    if (compact.size() % 4 == 0 && compact.ends_with('='))
        compact.pop_back();
    if (compact.size() % 4 == 3 && compact.ends_with('='))
        compact.pop_back();
    // A single left-over character carries 6 bits, too few for a byte.
    if (compact.size() % 4 == 1)
        return std::nullopt;

    // Room for the full groups plus a partial one: 6 characters reserve 6 bytes and decode to 4.
    std::vector<std::uint8_t> bytes(compact.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium reports success even when it stops at a foreign character;
    // comparing the end is what rejects "QUJ*".
    if (sodium_base642bin(bytes.data(), bytes.size(), compact.data(), compact.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        end != compact.data() + compact.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

// Only the essence is checked; parameters pass as given.
bool is_usable_mime_type(std::string_view mime_type)
{
    auto essence = trim_ascii_whitespace(mime_type.substr(0, mime_type.find(';')));
    auto slash = essence.find('/');
    return slash != std::string_view::npos && is_token(essence.substr(0, slash)) &&
           is_token(essence.substr(slash + 1));
}

} // namespace

Result<DataUrl> decode_data_url(std::string_view address)
{
    auto colon = address.find(':');
    if (colon == std::string_view::npos || lower(address.substr(0, colon)) != "data")
        return fail(ErrorKind::invalid_argument, std::string(process_failure));
    auto input = address.substr(colon + 1);
    // The fragment is cut before percent-decoding, so "%23" in the body stays as '#'.
    input = input.substr(0, input.find('#'));
    input = trim_ascii_whitespace(input);

    auto comma = input.find(',');
    if (comma == std::string_view::npos)
        return fail(ErrorKind::invalid_argument, std::string(process_failure));
    std::string mime_type(trim_ascii_whitespace(input.substr(0, comma)));
    auto text = percent_decode(input.substr(comma + 1));
    if (!text)
        return fail(ErrorKind::invalid_argument, std::string(process_failure));

    DataUrl result;
    // ";base64", with any spaces before "base64", ends the media type of the base64 form.
    std::string lowered = lower(mime_type);
    // Lowering keeps the length, so positions in the lowered copy fit mime_type: "text/html;
    // base64" shrinks from 17 characters to 11, then 10, and is cut to 9, "text/html".
    if (lowered.ends_with("base64")) {
        auto rest = std::string_view(lowered).substr(0, lowered.size() - 6);
        while (rest.ends_with(' '))
            rest.remove_suffix(1);
        if (rest.ends_with(';')) {
            auto bytes = forgiving_base64_decode(*text);
            if (!bytes)
                return fail(ErrorKind::invalid_argument, std::string(decode_failure));
            result.body = std::move(*bytes);
            mime_type.resize(rest.size() - 1);
            // An empty text marks the body as already filled.
            text.reset();
        }
    }
    if (text)
        result.body.assign(text->begin(), text->end());

    // ";charset=utf-8" becomes "text/plain;charset=utf-8".
    if (mime_type.starts_with(';'))
        mime_type.insert(0, "text/plain");
    // An unusable type costs only the type; the body is kept.
    result.mime_type = is_usable_mime_type(mime_type) ? mime_type : std::string(default_mime_type);
    return result;
}

} // namespace orvane::http
