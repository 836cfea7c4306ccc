#pragma once

#include <filesystem>
#include <string_view>

#include "core/atomic_file.hpp"
#include "core/error.hpp"

namespace orvane::update {

// Replaces the installed program file with a new one in one step, for an install that the
// user owns: the new program is written beside the old one in the same folder, flushed,
// made executable (0755) and renamed over the old file, and the folder is flushed, so a
// crash at any moment leaves the old program or the new one, never part of one. A program
// path that is a symbolic link replaces the file it points to. The old file must exist as a
// regular file; on any failure it is left as it was and no temporary file remains. The
// running program keeps its own copy open and goes on. The probe is for tests. Any thread.
//
// Windows does not let a running program's file be written or replaced, only renamed: there
// the new program is written and flushed beside the old one first, the old file is renamed
// aside (".<name>.replaced-XXXXXX") and the new one renamed into its place; a failure of that
// last step renames the old file back. The old file goes once no process runs it: at the next
// replacement, or at the next restart of the system. Releases for Windows are normally
// installers, which the updater hands over instead of calling this.
Result<void> replace_program_file(const std::filesystem::path& program, std::string_view new_program,
                                  const WriteStepProbe& probe = {});

} // namespace orvane::update
