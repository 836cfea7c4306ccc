/*
 * Parses version texts, ranks them and writes them back out. Parsing cuts the text from the right:
 * build metadata first, then the pre-release, and what remains must be the three numbers.
 * Comparison relies on the checks made there, since pre-release numbers are compared as text and
 * that works only without leading zeros. Build metadata is kept for printing but has no part in
 * the ranking.
 */
#include "update/semantic_version.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>

namespace orvane::update {

namespace {

// Returns at least one part and keeps empty ones: "a..b" gives "a", "" and "b", and an empty text
// gives one empty part. The callers' checks then refuse empty parts. The parts are views into the
// text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

bool is_digits(std::string_view text)
{
    // all_of is true for an empty range, so emptiness needs its own test.
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// A numeric part: digits without a leading zero, within 64 bits.
std::optional<std::uint64_t> read_number(std::string_view text)
{
    // A lone "0" is a number, "01" is not.
    if (!is_digits(text) || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports a value above 18446744073709551615 as an error, so it is refused, not
    // wrapped around.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::strong_ordering compare_identifiers(std::string_view left, std::string_view right)
{
    const bool left_numeric = is_digits(left);
    const bool right_numeric = is_digits(right);
    if (left_numeric && right_numeric) {
        // Numbers without leading zeros of any length: the longer is the larger.
        if (left.size() != right.size())
            return left.size() <=> right.size();
        // With equal lengths, character order is number order: "19" comes before "21".
        return left <=> right;
    }
    // A numeric identifier ranks below one with letters or hyphens, so 1.0.0-1 comes before
    // 1.0.0-alpha.
    if (left_numeric != right_numeric)
        return left_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return left <=> right; // ASCII order
}

std::unexpected<Error> invalid(std::string_view text, std::string_view reason)
{
    return fail(ErrorKind::invalid_argument,
                "invalid semantic version \"" + std::string(text) + "\": " + std::string(reason));
}

} // namespace

Result<SemanticVersion> SemanticVersion::parse(std::string_view text)
{
    // The text shrinks as parts are cut off; the messages quote it as it was given.
    const std::string_view original = text;
    while (text.starts_with('v'))
        text.remove_prefix(1);

    SemanticVersion version;
    // Build metadata may contain hyphens, so it has to go before the search for the pre-release.
    // Otherwise "1.2.3+a-b" would be cut at its hyphen.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        auto build = text.substr(plus + 1);
        if (!std::ranges::all_of(split(build, '.'), is_identifier))
            return invalid(original, "the build metadata must be dot-separated identifiers of [0-9A-Za-z-]");
        version.build_ = std::string(build);
        text = text.substr(0, plus);
    }
    // Only the first hyphen separates: "1.0.0-rc-1" has the single pre-release identifier "rc-1".
    if (auto hyphen = text.find('-'); hyphen != std::string_view::npos) {
        for (auto identifier : split(text.substr(hyphen + 1), '.')) {
            if (!is_identifier(identifier) || (is_digits(identifier) && !read_number(identifier)))
                return invalid(original, "the pre-release must be dot-separated identifiers of [0-9A-Za-z-], "
                                         "numbers without leading zeros");
            version.pre_release_.emplace_back(identifier);
        }
        text = text.substr(0, hyphen);
    }
    auto numbers = split(text, '.');
    if (numbers.size() != 3)
        return invalid(original, "expected MAJOR.MINOR.PATCH");
    auto major = read_number(numbers[0]);
    auto minor = read_number(numbers[1]);
    auto patch = read_number(numbers[2]);
    if (!major || !minor || !patch)
        return invalid(original, "MAJOR, MINOR and PATCH must be numbers without leading zeros");
    version.major_ = *major;
    version.minor_ = *minor;
    version.patch_ = *patch;
    return version;
}

// The order is weak because 1.0.0+a and 1.0.0+b are equivalent here and still print differently.
std::weak_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const
{
    if (auto order = std::tie(major_, minor_, patch_) <=> std::tie(other.major_, other.minor_, other.patch_);
        order != 0)
        return order;
    // A release ranks above every pre-release of the same numbers.
    if (pre_release_.empty() != other.pre_release_.empty())
        return pre_release_.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
    const auto shared = std::min(pre_release_.size(), other.pre_release_.size());
    for (std::size_t i = 0; i < shared; ++i)
        if (auto order = compare_identifiers(pre_release_[i], other.pre_release_[i]); order != 0)
            return order;
    // When all shared identifiers are equal, the longer list ranks higher: 1.0.0-alpha comes
    // before 1.0.0-alpha.1.
    return pre_release_.size() <=> other.pre_release_.size();
}

std::string SemanticVersion::to_string() const
{
    std::string text = std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(patch_);
    for (std::size_t i = 0; i < pre_release_.size(); ++i)
        text += (i == 0 ? "-" : ".") + pre_release_[i];
    if (!build_.empty())
        text += "+" + build_;
    return text;
}

} // namespace orvane::update
