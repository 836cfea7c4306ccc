/*
 * Turns a manifest into an offer, or into nothing, by ranking its version against the program's
 * own and only then looking for the release file.
 */
#include "update/update_offer.hpp"

#include <utility>

namespace orvane::update {

namespace {

Result<bool> is_wanted(const SemanticVersion& offered, const UpdateIdentity& identity)
{
    auto current = SemanticVersion::parse(identity.current_version);
    if (!current)
        return fail(ErrorKind::internal, "the program's own version is not valid: " + current.error().message);
    // Strictly above: 2.5.3 is wanted over 2.5.2, while 2.5.2+b1 ranks equal to 2.5.2 and is not.
    return offered > *current;
}

Result<ReleaseFile> pick_file(const UpdateManifest& manifest, const UpdateIdentity& identity)
{
    if (!manifest.platforms)
        return *manifest.file;
    const std::string key = identity.platform_key();
    auto entry = manifest.platforms->find(key);
    if (entry == manifest.platforms->end())
        return fail(ErrorKind::not_found,
                    "the platform `" + key + "` was not found in the response `platforms` object");
    return entry->second;
}

} // namespace

Result<std::optional<UpdateOffer>> decide_update(UpdateManifest manifest, const UpdateIdentity& identity)
{
    auto wanted = is_wanted(manifest.version, identity);
    if (!wanted)
        return std::unexpected(wanted.error());
    // Returns before the file lookup, so a platform absent from the manifest is no failure when
    // nothing newer is offered.
    if (!*wanted)
        return std::optional<UpdateOffer>{};
    auto file = pick_file(manifest, identity);
    if (!file)
        return std::unexpected(file.error());
    // pick_file returned a copy, so moving the manifest leaves the file intact.
    return std::optional<UpdateOffer>(UpdateOffer{std::move(manifest), std::move(*file)});
}

} // namespace orvane::update
