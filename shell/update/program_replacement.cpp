/*
 * Resolves the installed program's real path, checks that it is a regular file and hands the
 * replacement to write_file_atomically.
 */
#include "update/program_replacement.hpp"

#include <string>
#include <system_error>

namespace orvane::update {

Result<void> replace_program_file(const std::filesystem::path& program, std::string_view new_program,
                                  const WriteStepProbe& probe)
{
    std::error_code error;
    // Resolving links first makes the write land on the file a link points to, so the link itself
    // survives.
    const auto installed = std::filesystem::canonical(program, error);
    if (error)
        return fail(ErrorKind::not_found, "cannot find the installed program " + program.string() + ": " + error.message());
    // Also false when the file's status cannot be read, so that case ends here too.
    if (!std::filesystem::is_regular_file(installed, error))
        return fail(ErrorKind::invalid_argument, "the installed program " + installed.string() + " is not a regular file");
    auto written = write_file_atomically(installed, new_program, probe, FilePermissions::executable);
    if (!written)
        return fail(written.error().kind, "cannot replace the program " + installed.string() + ": " + written.error().message);
    return {};
}

} // namespace orvane::update
