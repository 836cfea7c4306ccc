/*
 * Recognises and deletes leftover temporary files beside a target. The scan tests each entry's
 * name, then its kind, and carries on past a file it cannot delete, keeping the first error for
 * the end.
 */
#include "core/atomic_file.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "core/atomic_file_names.hpp"
#include "core/path_text.hpp"

namespace orvane {

namespace fs = std::filesystem;
using atomic_file_names::temporary_prefix;
using atomic_file_names::temporary_suffix;

// For the target "a.json" the prefix is ".a.json." (8 characters), so a match has exactly 14:
// ".a.json.Ab12Cd" passes, ".a.json.bak" does not. An empty target name matches nothing.
bool is_temporary_name_of(std::string_view file_name, std::string_view target_name)
{
    const std::string prefix = temporary_prefix(target_name);
    if (target_name.empty() || file_name.size() != prefix.size() + temporary_suffix.size() ||
        !file_name.starts_with(prefix))
        return false;
    return std::ranges::all_of(file_name.substr(prefix.size()), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

Result<std::size_t> remove_stale_temporaries(const fs::path& target)
{
    // A bare file name has an empty parent path, which cannot be opened as a folder, so it becomes
    // ".".
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string target_name = path_to_utf8(target.filename());
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error == std::errc::no_such_file_or_directory)
        return 0;
    if (error)
        return fail(ErrorKind::io, "cannot read folder " + path_to_utf8(folder) + ": " + error.message());

    std::size_t removed = 0;
    std::optional<Error> first_failure;
    // A failed increment turns the iterator into the end iterator, so the loop stops and the error
    // is picked up after it.
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& path = entries->path();
        if (!is_temporary_name_of(path_to_utf8(path.filename()), target_name))
            continue;
        // A link or a folder of that name is none of the writer's files.
        std::error_code kind_error;
        if (entries->symlink_status(kind_error).type() != fs::file_type::regular)
            continue;
        std::error_code removal;
        if (fs::remove(path, removal))
            ++removed;
        else if (!first_failure)
            first_failure = Error{ErrorKind::io, "cannot remove " + path_to_utf8(path) + ": " + removal.message()};
    }
    if (error && !first_failure)
        first_failure = Error{ErrorKind::io, "cannot read folder " + path_to_utf8(folder) + ": " + error.message()};
    // On failure the count is not reported, even if some files were removed.
    if (first_failure)
        return std::unexpected(*first_failure);
    return removed;
}

} // namespace orvane
