/*
 * Replaces a program that may be running by renaming, in three steps: the new program is written
 * under a temporary name, the old one is renamed aside, and the new one takes the installed name.
 * All names lie in the same folder. Each failure removes the staged file, and a failure of the
 * last rename also moves the old program back. Programs left aside by earlier runs are cleaned up
 * at the start.
 */
#include "update/program_replacement.hpp"

#include <windows.h>

#include <random>
#include <string>
#include <system_error>

#include "core/path_text.hpp"

namespace orvane::update {

namespace {

namespace fs = std::filesystem;

// Used both to name the old program and to find it again later, so the two places must stay in
// step.
constexpr std::string_view aside_marker = ".replaced-";

// Six characters, a length that remove_old_programs counts on. The generator is per thread, so
// concurrent calls share no state.
std::string random_letters()
{
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string letters;
    for (int i = 0; i < 6; ++i)
        letters += alphabet[pick(random)];
    return letters;
}

// Old programs that earlier replacements renamed aside; one still running stays.
void remove_old_programs(const fs::path& installed)
{
    // For app.exe this is ".app.exe.replaced-", and a match has exactly six more characters, which
    // keeps other files in the folder out of the deletion.
    const std::string prefix = "." + path_to_utf8(installed.filename()) + std::string(aside_marker);
    std::error_code error;
    // An error reading the folder just ends the cleanup; the replacement goes on regardless.
    for (fs::directory_iterator entry(installed.parent_path(), error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = path_to_utf8(entry->path().filename());
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) && entry->is_regular_file(error))
            DeleteFileW(entry->path().c_str());
    }
}

// On Windows the system category maps GetLastError codes to their text.
std::string system_message(DWORD error)
{
    return std::system_category().message(static_cast<int>(error));
}

} // namespace

Result<void> replace_program_file(const fs::path& program, std::string_view new_program, const WriteStepProbe& probe)
{
    std::error_code error;
    const auto installed = fs::canonical(program, error);
    if (error)
        return fail(ErrorKind::not_found, "cannot find the installed program " + path_to_utf8(program) + ": " + error.message());
    if (!fs::is_regular_file(installed, error))
        return fail(ErrorKind::invalid_argument, "the installed program " + path_to_utf8(installed) + " is not a regular file");
    remove_old_programs(installed);

    const fs::path folder = installed.parent_path();
    const std::string name = path_to_utf8(installed.filename());
    // The new program, complete and on the disk, under a name of its own beside the old one.
    const fs::path staged = folder / path_from_utf8("." + name + ".new-" + random_letters());
    // Nothing has happened to the installed program yet, so a failure here needs no undoing.
    if (auto written = write_file_atomically(staged, new_program, probe, FilePermissions::executable); !written)
        return fail(written.error().kind, "cannot replace the program " + path_to_utf8(installed) + ": " + written.error().message);

    const fs::path aside = folder / path_from_utf8("." + name + std::string(aside_marker) + random_letters());
    // Without MOVEFILE_REPLACE_EXISTING the rename fails if the aside name is taken, rather than
    // overwriting that file.
    if (!MoveFileExW(installed.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
        // Read before DeleteFileW, which can overwrite the thread's last error.
        const DWORD moved = GetLastError();
        DeleteFileW(staged.c_str());
        return fail(ErrorKind::io, "cannot replace the program " + path_to_utf8(installed) + ": cannot rename it: " +
                                       system_message(moved));
    }
    if (!MoveFileExW(staged.c_str(), installed.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD moved = GetLastError();
        // The installed name is free at this point, so the old program can move back without a
        // replace flag.
        MoveFileExW(aside.c_str(), installed.c_str(), MOVEFILE_WRITE_THROUGH);
        DeleteFileW(staged.c_str());
        return fail(ErrorKind::io, "cannot replace the program " + path_to_utf8(installed) + ": " + system_message(moved));
    }
    // Gone at once when this process was not running it; otherwise at the next replacement or,
    // where the user may schedule it, when the system restarts.
    if (!DeleteFileW(aside.c_str()))
        MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return {};
}

} // namespace orvane::update
