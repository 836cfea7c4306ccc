/*
 * Checks an endpoint's JSON answer member by member and builds an UpdateManifest from it. String
 * members go through optional_string, which separates a wrong type from an absent value, and each
 * reader decides whether absence is allowed. The "platforms" member selects between the static and
 * the dynamic form. The first error ends the reading, so no partly filled manifest is returned.
 */
#include "update/update_manifest.hpp"

#include <utility>

namespace orvane::update {

namespace {

std::unexpected<Error> invalid(std::string message)
{
    return fail(ErrorKind::invalid_argument, std::move(message));
}

// An optional string member: absent or null is nullopt, another type an error.
Result<std::optional<std::string>> optional_string(const Json& object, const char* name)
{
    auto member = object.find(name);
    if (member == object.end() || member->is_null())
        return std::optional<std::string>{};
    if (!member->is_string())
        return invalid(std::string("invalid type for `") + name + "`: expected a string");
    return std::optional<std::string>(member->get<std::string>());
}

Result<SemanticVersion> read_version(const Json& answer)
{
    auto version = optional_string(answer, "version");
    if (!version)
        return std::unexpected(version.error());
    // "name" is consulted only when "version" is absent or null. A "version" of 5 is an error even
    // beside a valid "name".
    if (!*version) {
        version = optional_string(answer, "name");
        if (!version)
            return std::unexpected(version.error());
    }
    if (!*version)
        return invalid("missing field `version`");
    return SemanticVersion::parse(**version);
}

Result<ReleaseFile> read_platform_entry(const std::string& key, const Json& entry)
{
    if (!entry.is_object())
        return invalid("invalid type for platform `" + key + "`: expected an object");
    auto url = optional_string(entry, "url");
    auto signature = optional_string(entry, "signature");
    // The message is wrapped to name the platform, as the inner one knows only the field. If both
    // members have a wrong type, the one for the url is reported.
    if (!url || !signature)
        return invalid("platform `" + key + "`: " + (!url ? url.error() : signature.error()).message);
    if (!*url)
        return invalid("missing field `url` in platform `" + key + "`");
    if (!*signature)
        return invalid("missing field `signature` in platform `" + key + "`");
    return ReleaseFile{std::move(**url), std::move(**signature)};
}

Result<std::map<std::string, ReleaseFile>> read_platforms(const Json& platforms)
{
    if (!platforms.is_object())
        return invalid("invalid type for `platforms`: expected an object");
    std::map<std::string, ReleaseFile> entries;
    for (const auto& [key, entry] : platforms.items()) {
        auto file = read_platform_entry(key, entry);
        // One bad entry fails the whole manifest, even if it belongs to a platform other than the
        // one asking.
        if (!file)
            return std::unexpected(file.error());
        entries.emplace(key, std::move(*file));
    }
    return entries;
}

// Reads the dynamic form, where the url and signature stand at the top level of the answer and
// both are required.
Result<ReleaseFile> read_dynamic_file(const Json& answer)
{
    auto url = optional_string(answer, "url");
    if (!url)
        return std::unexpected(url.error());
    if (!*url)
        return invalid("the `url` field was not set on the updater response");
    auto signature = optional_string(answer, "signature");
    if (!signature)
        return std::unexpected(signature.error());
    if (!*signature)
        return invalid("the `signature` field was not set on the updater response");
    return ReleaseFile{std::move(**url), std::move(**signature)};
}

// The date as published and the moment it names.
Result<void> read_pub_date(const Json& answer, UpdateManifest& manifest)
{
    auto pub_date = optional_string(answer, "pub_date");
    if (!pub_date)
        return std::unexpected(pub_date.error());
    // The date is optional; without it both pub_date and published stay empty.
    if (!*pub_date)
        return {};
    auto published = parse_rfc3339(**pub_date);
    if (!published)
        return invalid("invalid value for `pub_date`: " + published.error().message);
    // Both fields are set only after the parse has succeeded, so a manifest has either both or
    // neither.
    manifest.pub_date = std::move(*pub_date);
    manifest.published = *published;
    return {};
}

} // namespace

Result<UpdateManifest> read_update_manifest(const Json& answer)
{
    if (!answer.is_object())
        return invalid("invalid type for the updater response: expected a JSON object");
    auto version = read_version(answer);
    if (!version)
        return std::unexpected(version.error());
    UpdateManifest manifest;
    manifest.version = std::move(*version);
    // Keeps the complete answer, including members that are not read here.
    manifest.raw = answer;

    auto notes = optional_string(answer, "notes");
    if (!notes)
        return std::unexpected(notes.error());
    manifest.notes = std::move(*notes);
    if (auto dated = read_pub_date(answer, manifest); !dated)
        return std::unexpected(dated.error());

    // A null "platforms" counts as absent and selects the dynamic form, while an empty object is
    // still the static form with no entries. Once "platforms" is used, a top-level url or
    // signature is ignored. Exactly one of platforms and file is set afterwards, and pick_file
    // depends on that.
    if (auto platforms = answer.find("platforms"); platforms != answer.end() && !platforms->is_null()) {
        auto entries = read_platforms(*platforms);
        if (!entries)
            return std::unexpected(entries.error());
        manifest.platforms = std::move(*entries);
    } else {
        auto file = read_dynamic_file(answer);
        if (!file)
            return std::unexpected(file.error());
        manifest.file = std::move(*file);
    }
    return manifest;
}

} // namespace orvane::update
