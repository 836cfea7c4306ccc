#pragma once

#include <filesystem>

#include "core/error.hpp"
#include "update/semantic_version.hpp"

namespace orvane::update {

// The release last handed to the desktop's package installer, kept in a small file of the
// program's local data folder. When the user closes the installer, or the installation
// fails, the old program starts again and is offered the same release: handed over again by
// itself, it would end a few seconds after every start. The record lets the caller offer
// that release to the user instead.
class HandOverRecord {
public:
    // An empty path: there is no data folder; nothing can be remembered.
    explicit HandOverRecord(std::filesystem::path file) : file_(std::move(file)) {}

    // Writes {"version": "<version>"} atomically, mode 0600. Any thread.
    Result<void> remember(const SemanticVersion& version) const;

    // Whether `version` is the release last handed over; false without a readable record.
    // Any thread.
    bool was_handed_over(const SemanticVersion& version) const;

private:
    std::filesystem::path file_;
};

} // namespace orvane::update
