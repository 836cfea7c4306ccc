/*
 * Turns a request path into a decompressed file with its content type. AssetServer::serve decodes
 * the path, probes the lookup function with up to four names ending at index.html, and inflates
 * the first hit in memory; HTML also gets the document policy. Serving changes no member, so
 * concurrent calls share the lookup, the policy string and the miss callback, which runs on the
 * calling thread.
 */
#include "assets/asset_server.hpp"

#include <array>
#include <memory>
#include <utility>

#include <brotli/decode.h>

#include "core/c_handle.hpp"

namespace orvane {

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percent_decode_bytes(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the percent sign; a cut-off "%4" or a non-hex "%zz" is copied
        // literally.
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hex_value(text[i + 1]);
            int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                // Skips both digits, so decoded output is not decoded again: "%2541" gives "%41".
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

// Scans the UTF-8 sequence at `at`. Returns its length when it is complete and valid;
// otherwise the length of its longest valid prefix (at least 1), with `valid` false.
std::size_t scan_utf8(std::string_view s, std::size_t at, bool& valid)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(at);
    valid = lead < 0x80;
    if (valid)
        return 1;
    std::size_t length = 0;
    unsigned char min_second = 0x80;
    unsigned char max_second = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards would pass U+10FFFF, so they
    // fall through to the invalid case, as does a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min_second = lead == 0xE0 ? 0xA0 : 0x80; // overlong forms
        max_second = lead == 0xED ? 0x9F : 0xBF; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min_second = lead == 0xF0 ? 0x90 : 0x80;
        // Caps four-byte sequences at U+10FFFF, which is F4 8F BF BF.
        max_second = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    std::size_t i = 1;
    for (; i < length && at + i < s.size(); ++i) {
        unsigned char low = i == 1 ? min_second : 0x80;
        unsigned char high = i == 1 ? max_second : 0xBF;
        // The offending byte is not counted, so the next scan starts on it: E2 82 41 becomes one
        // U+FFFD followed by "A".
        if (byte(at + i) < low || byte(at + i) > high)
            return i;
    }
    // Text that ends inside a sequence leaves the loop early with i below length, hence invalid.
    valid = i == length;
    return i;
}

// Replaces each maximal invalid subpart with one U+FFFD, as the WHATWG decoder does.
std::string replace_invalid_utf8(std::string_view s)
{
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        bool valid = false;
        std::size_t length = scan_utf8(s, i, valid);
        if (valid)
            out.append(s.substr(i, length));
        else
            out.append(replacement);
        // The length is at least 1 even for invalid input, so the loop advances.
        i += length;
    }
    return out;
}

struct ContentType {
    std::string_view extension;
    std::string_view type;
};

constexpr std::array content_types{
    ContentType{".html", "text/html"},
    ContentType{".js", "text/javascript"},
    ContentType{".mjs", "text/javascript"},
    ContentType{".css", "text/css"},
    ContentType{".svg", "image/svg+xml"},
    ContentType{".png", "image/png"},
    ContentType{".ico", "image/x-icon"},
    ContentType{".woff2", "font/woff2"},
    ContentType{".woff", "font/woff"},
    ContentType{".json", "application/json"},
    ContentType{".txt", "text/plain"},
    ContentType{".webmanifest", "application/manifest+json"},
};

} // namespace

std::string percent_decode_lossy(std::string_view text)
{
    return replace_invalid_utf8(percent_decode_bytes(text));
}

std::string_view content_type_for(std::string_view name)
{
    // The match is case-sensitive, and the leading dot keeps ".mjs" from matching ".js".
    for (const auto& entry : content_types)
        if (name.ends_with(entry.extension))
            return entry.type;
    return "application/octet-stream";
}

Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed)
{
    CHandle<BrotliDecoderState, BrotliDecoderDestroyInstance> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder)
        return fail(ErrorKind::internal, "cannot create Brotli decoder");

    std::vector<std::uint8_t> out;
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    std::array<std::uint8_t, 64 * 1024> buffer{};
    for (;;) {
        std::size_t available_out = buffer.size();
        std::uint8_t* next_out = buffer.data();
        auto state = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                   &available_out, &next_out, nullptr);
        // The decoder has moved next_out past the last byte it wrote, so exactly this round's
        // output is appended before the state is examined.
        out.insert(out.end(), buffer.data(), next_out);
        if (state == BROTLI_DECODER_RESULT_SUCCESS)
            return out;
        if (state == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            continue;
        // The whole input was offered at the start, so a request for more means the stream ends
        // early.
        return fail(ErrorKind::internal, state == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT
                                             ? "truncated Brotli stream"
                                             : BrotliDecoderErrorString(
                                                   BrotliDecoderGetErrorCode(decoder.get())));
    }
}

AssetServer::AssetServer(AssetLookup lookup, std::string document_policy, MissLog on_miss)
    : lookup_(lookup), document_policy_(std::move(document_policy)), on_miss_(std::move(on_miss))
{
}

Result<AssetResponse> AssetServer::serve(std::string_view request_path) const
{
    // Drops one slash before decoding: "/" becomes empty and selects index.html, while a trailing
    // "%2F" stays part of the name.
    if (request_path.ends_with('/'))
        request_path.remove_suffix(1);
    std::string path = percent_decode_lossy(request_path);
    std::string name = path.empty() ? "index.html" : path.substr(path.starts_with('/') ? 1 : 0);

    // For "/units/7" this tries units/7, units/7.html, units/7/index.html, then index.html.
    const std::array<std::string, 4> candidates{name, name + ".html", name + "/index.html",
                                                "index.html"};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& candidate = candidates[i];
        if (auto asset = lookup_("/" + candidate)) {
            // A hit that fails to decompress ends the request with an error naming it; later
            // candidates are not tried.
            auto body = brotli_decompress(asset->compressed);
            if (!body)
                return fail(body.error().kind, candidate + ": " + body.error().message);
            std::string type(content_type_for(candidate));
            // Compares type before the return statement moves it away.
            std::string policy = type == "text/html" ? document_policy_ : std::string();
            return AssetResponse{candidate, std::move(type), std::move(*body), std::move(policy)};
        }
        // The last candidate has no successor to report, and the bound keeps i + 1 inside the
        // array.
        if (on_miss_ && i + 1 < candidates.size())
            on_miss_(candidate, candidates[i + 1]);
    }
    return fail(ErrorKind::not_found, "asset not found: index.html");
}

} // namespace orvane
