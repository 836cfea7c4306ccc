/*
 * Decodes base64 through libsodium and splits text into lines. The lines are views into the
 * caller's text and are valid only as long as it is.
 */
#include "update/minisign_text.hpp"

#include <sodium.h>

namespace orvane::update {

std::optional<std::string> decode_base64(std::string_view text)
{
    if (sodium_init() < 0)
        return std::nullopt;
    // Upper bound for the decoded size: 10 characters give 10 / 4 * 3 + 3 = 9 bytes. The resize
    // below cuts it to the real length.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium reports success even when it stops early, hence the
    // comparison with the end of the text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          " \t\r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::vector<std::string_view> minisign_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        // Without the npos case, end + 1 would wrap to 0 and the loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

} // namespace orvane::update
