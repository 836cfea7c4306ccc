/*
 * Turns the configured update endpoints into the https addresses to ask. endpoint_addresses sends
 * each one through fill_placeholders, which walks the text from left to right and lets
 * placeholder_at tell whether a placeholder begins at the current position. The filled text is
 * then checked, and one bad endpoint fails the whole list.
 */
#include "update/endpoint_addresses.hpp"

#include <utility>

#include "core/url.hpp"

namespace orvane::update {

namespace {

// Whether the text starts with "%7B%7B" name "%7D%7D", the hex letters in either case.
bool starts_with_encoded(std::string_view text, std::string_view name)
{
    const std::string encoded = "%7B%7B" + std::string(name) + "%7D%7D";
    if (text.size() < encoded.size())
        return false;
    std::string candidate(text.substr(0, encoded.size()));
    // In "%7B%7Btarget%7D%7D", 18 characters long, the hex letters stand at 2, 5, 14 and 17. Only
    // these are raised to upper case, so the name itself must match exactly.
    for (std::size_t hex_letter : {std::size_t{2}, std::size_t{5}, encoded.size() - 4, encoded.size() - 1})
        if (candidate[hex_letter] == 'b' || candidate[hex_letter] == 'd')
            candidate[hex_letter] = static_cast<char>(candidate[hex_letter] - 'a' + 'A');
    return candidate == encoded;
}

// The length of the placeholder at the start of the text and its value; length 0 for none.
std::pair<std::size_t, std::string_view> placeholder_at(std::string_view text, const UpdateIdentity& identity)
{
    const std::pair<std::string_view, std::string_view> names[] = {
        {"current_version", identity.current_version}, {"target", identity.target}, {"arch", identity.arch}};
    for (auto [name, value] : names) {
        const std::string plain = "{{" + std::string(name) + "}}";
        if (text.starts_with(plain))
            return {plain.size(), value};
        // The encoded form is 8 characters longer than the plain one: "{{target}}" has 10,
        // "%7B%7Btarget%7D%7D" has 18.
        if (starts_with_encoded(text, name))
            return {plain.size() + 8, value}; // each of the four braces is three letters, not one
    }
    return {0, {}};
}

} // namespace

std::string fill_placeholders(std::string_view endpoint, const UpdateIdentity& identity)
{
    std::string filled;
    while (!endpoint.empty()) {
        auto [length, value] = placeholder_at(endpoint, identity);
        // No placeholder starts here, so one character is copied and the search moves on by one;
        // an unknown name in braces thus stays in the text as it is.
        if (length == 0) {
            filled += endpoint.front();
            endpoint.remove_prefix(1);
            continue;
        }
        // The value goes straight to the output and is not searched again, so braces inside a
        // value are never expanded.
        filled += value;
        endpoint.remove_prefix(length);
    }
    return filled;
}

Result<std::vector<std::string>> endpoint_addresses(const std::vector<std::string>& endpoints,
                                                    const UpdateIdentity& identity)
{
    if (endpoints.empty())
        return fail(ErrorKind::invalid_argument, "Updater does not have any endpoints set.");
    std::vector<std::string> addresses;
    for (const auto& endpoint : endpoints) {
        std::string address = fill_placeholders(endpoint, identity);
        // Judged after filling, since the values become part of the address; the message names the
        // endpoint as configured.
        if (!is_well_formed_url(address) || url_scheme(address) != "https")
            return fail(ErrorKind::invalid_argument, "the update endpoint is not an https address: " + endpoint);
        addresses.push_back(std::move(address));
    }
    return addresses;
}

} // namespace orvane::update
