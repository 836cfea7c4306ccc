#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace orvane::update {

// A version in the form of semver.org 2.0.0: MAJOR.MINOR.PATCH, an optional pre-release
// after "-" and optional build metadata after "+". Compares by precedence (semver.org §11):
// the numbers, then a release above its pre-releases, then the pre-release identifiers one
// by one; build metadata takes no part. No C++ semantic-version library is packaged for
// Debian, so the grammar is read here.
class SemanticVersion {
public:
    // Reads the text after removing any leading "v" letters ("v2.5.3" is 2.5.3). Fails with
    // a message naming the text and what is wrong with it.
    static Result<SemanticVersion> parse(std::string_view text);

    // By precedence; versions that differ only in build metadata are equivalent.
    std::weak_ordering operator<=>(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }

    // The canonical text, build metadata included, without a "v".
    std::string to_string() const;

private:
    std::uint64_t major_ = 0;
    std::uint64_t minor_ = 0;
    std::uint64_t patch_ = 0;
    std::vector<std::string> pre_release_;
    std::string build_;
};

} // namespace orvane::update
