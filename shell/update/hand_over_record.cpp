/*
 * Keeps one version in a small JSON file, which remember replaces as a whole and was_handed_over
 * reads back to compare. Whatever goes wrong in reading, from a missing file to a malformed
 * version, counts as not handed over.
 */
#include "update/hand_over_record.hpp"

#include <fstream>

#include "core/atomic_file.hpp"
#include "core/json.hpp"

namespace orvane::update {

namespace {

// A record is a few bytes; anything much larger is not one.
constexpr std::streamsize max_record_size = 4096;

} // namespace

Result<void> HandOverRecord::remember(const SemanticVersion& version) const
{
    if (file_.empty())
        return fail(ErrorKind::not_found, "there is no data folder to remember the handed-over release in");
    return write_file_atomically(file_, Json{{"version", version.to_string()}}.dump());
}

bool HandOverRecord::was_handed_over(const SemanticVersion& version) const
{
    if (file_.empty())
        return false;
    std::ifstream in(file_, std::ios::binary);
    // One byte more than the limit is asked for: a count of 4097 reveals an oversized file without
    // reading the rest.
    std::string text(max_record_size + 1, '\0');
    in.read(text.data(), max_record_size + 1);
    if (in.gcount() > max_record_size)
        return false;
    text.resize(static_cast<std::size_t>(in.gcount()));
    // Parses without exceptions; empty or broken text gives a discarded value, which is_object
    // turns down.
    const Json record = Json::parse(text, nullptr, false);
    if (!record.is_object() || !record.contains("version") || !record["version"].is_string())
        return false;
    auto remembered = SemanticVersion::parse(record["version"].get<std::string>());
    return remembered && *remembered == version;
}

} // namespace orvane::update
