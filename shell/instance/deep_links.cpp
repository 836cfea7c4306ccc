#include "instance/deep_links.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include <uriparser/Uri.h>

namespace orvane {

std::optional<std::string> first_link_argument(std::span<const std::string> arguments, std::string_view scheme)
{
    const std::string prefix = std::string(scheme) + "://";
    for (const auto& argument : arguments)
        if (argument.starts_with(prefix))
            return argument;
    return std::nullopt;
}

namespace {

struct ParsedUri {
    UriUriA uri{};
    bool parsed = false;
    ~ParsedUri()
    {
        if (parsed)
            uriFreeUriMembersA(&uri);
    }
};

std::string lowercase(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::optional<std::string> startup_link(std::span<const std::string> arguments_after_program,
                                        std::span<const std::string> schemes)
{
    if (arguments_after_program.size() != 1)
        return std::nullopt;
    const std::string& text = arguments_after_program.front();

    ParsedUri parsed;
    const char* error_position = nullptr;
    if (uriParseSingleUriA(&parsed.uri, text.c_str(), &error_position) != URI_SUCCESS)
        return std::nullopt;
    parsed.parsed = true;
    if (!parsed.uri.scheme.first)
        return std::nullopt;
    std::string scheme = lowercase(std::string(parsed.uri.scheme.first, parsed.uri.scheme.afterLast));
    if (std::ranges::find(schemes, scheme) == schemes.end())
        return std::nullopt;

    if (uriNormalizeSyntaxA(&parsed.uri) != URI_SUCCESS)
        return std::nullopt;
    int length = 0;
    if (uriToStringCharsRequiredA(&parsed.uri, &length) != URI_SUCCESS)
        return std::nullopt;
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    if (uriToStringA(buffer.data(), &parsed.uri, length + 1, nullptr) != URI_SUCCESS)
        return std::nullopt;
    return std::string(buffer.data());
}

} // namespace orvane
