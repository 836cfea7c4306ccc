#pragma once

#include <optional>

#include "core/error.hpp"
#include "update/update_identity.hpp"
#include "update/update_manifest.hpp"

namespace orvane::update {

// An update worth installing: the manifest it came from and the release file for this platform.
struct UpdateOffer {
    UpdateManifest manifest;
    ReleaseFile file;
};

// Decides from a manifest whether to update. Wanted only when the manifest's version ranks
// above the current one; otherwise nullopt. Then picks the release file: in the static form the entry under the identity's
// platform key (failing when "platforms" has none), in the dynamic form the one file.
// Any thread.
Result<std::optional<UpdateOffer>> decide_update(UpdateManifest manifest, const UpdateIdentity& identity);

} // namespace orvane::update
