/*
 * Resolves the program path, insists on a regular file and leaves the replacement itself to
 * write_file_atomically. Paths go through path_to_utf8 for the messages.
 */
#include "update/program_replacement.hpp"

#include <string>
#include <system_error>

#include "core/path_text.hpp"

namespace orvane::update {

Result<void> replace_program_file(const std::filesystem::path& program, std::string_view new_program,
                                  const WriteStepProbe& probe)
{
    std::error_code error;
    // canonical fails for a path that does not exist, so a missing program is reported here as
    // not_found.
    const auto installed = std::filesystem::canonical(program, error);
    if (error)
        return fail(ErrorKind::not_found, "cannot find the installed program " + path_to_utf8(program) + ": " + error.message());
    if (!std::filesystem::is_regular_file(installed, error))
        return fail(ErrorKind::invalid_argument, "the installed program " + path_to_utf8(installed) + " is not a regular file");
    auto written = write_file_atomically(installed, new_program, probe, FilePermissions::executable);
    // The error kind is passed on unchanged; only the message gains the program's path.
    if (!written)
        return fail(written.error().kind, "cannot replace the program " + path_to_utf8(installed) + ": " + written.error().message);
    return {};
}

} // namespace orvane::update
