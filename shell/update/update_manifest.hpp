#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "core/json.hpp"
#include "update/rfc3339_time.hpp"
#include "update/semantic_version.hpp"

namespace orvane::update {

// Where a release file lies and its signature: the contents of its minisign signature
// file as one base64 string.
struct ReleaseFile {
    std::string url;
    std::string signature;
};

// What an update endpoint publishes. In the static form `platforms` maps platform keys such
// as "linux-x86_64" to their release file; in the dynamic form (no "platforms") the one
// release file is `file`.
struct UpdateManifest {
    SemanticVersion version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date; // the text as published, already checked
    std::optional<UtcTime> published;
    std::optional<std::map<std::string, ReleaseFile>> platforms;
    std::optional<ReleaseFile> file;
    Json raw;
};

// Reads a manifest from the endpoint's decoded JSON answer. The version is under "version"
// (or "name"), leading "v" letters removed. Fails with "invalid value for `pub_date`: ..."
// for a date that is not RFC 3339, and in the dynamic form with "the `url` field was not
// set on the updater response" or "the `signature` field was not set on the updater
// response"; with a message naming the field for anything else. Any thread.
Result<UpdateManifest> read_update_manifest(const Json& answer);

} // namespace orvane::update
