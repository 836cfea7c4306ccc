#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/error.hpp"

namespace orvane {

// The steps of an atomic file replacement, in the order they run.
enum class WriteStep {
    create_folder, // the target's folder and any missing parents
    create_temp,   // a new file beside the target, mode 0600
    write,         // the bytes into the temporary file
    sync_file,     // the temporary file's data to the disk
    close,         // the temporary file
    rename,        // the temporary file over the target
    sync_folder,   // the folder entry of the rename to the disk
};

inline constexpr WriteStep all_write_steps[] = {
    WriteStep::create_folder, WriteStep::create_temp, WriteStep::write,      WriteStep::sync_file,
    WriteStep::close,         WriteStep::rename,      WriteStep::sync_folder,
};

// Runs before each step; an error from it counts as that step's failure. Tests use it to
// interrupt a write at every point.
using WriteStepProbe = std::function<Result<void>(WriteStep)>;

// The permission bits of the file written.
enum class FilePermissions {
    owner_only, // 0600: the settings hold sign-in tokens
    executable, // 0755: a program file that every user may run
};

// Replaces the target's contents so that a crash or a power loss at any moment leaves
// either the old file or the new one, never a truncated one: the bytes go to a temporary
// file beside the target, which is flushed to the disk and then renamed over the target,
// and the folder is flushed last. A failure before the rename removes the temporary file
// and leaves the target untouched. Creates missing folders. Any thread.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const WriteStepProbe& probe = {},
                                   FilePermissions permissions = FilePermissions::owner_only);

// Removes what writes of the target that died before their rename left behind: the
// regular files beside it named exactly like write_file_atomically's temporary files
// (".<name>.XXXXXX", six letters or digits). Never the target or any other file. Only for
// a program that is the one writer of the target, at its start, since a temporary file
// of a write running at the same time looks the same. A missing folder removes nothing.
// Yields how many files were removed; fails when one could not be, after trying the rest.
// Any thread.
Result<std::size_t> remove_stale_temporaries(const std::filesystem::path& target);

// Whether a file name is one of write_file_atomically's temporary names for the target's name.
bool is_temporary_name_of(std::string_view file_name, std::string_view target_name);

} // namespace orvane
