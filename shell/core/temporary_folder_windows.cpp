/*
 * Creates the private folder by trying random names until CreateDirectoryW accepts one, up to a
 * fixed number of attempts.
 */
#include "core/temporary_folder.hpp"

#include <windows.h>

#include <random>
#include <string>
#include <system_error>

#include "core/path_text.hpp"

namespace orvane {

namespace fs = std::filesystem;

Result<fs::path> create_private_temporary_folder(std::string_view prefix, const fs::path& base)
{
    std::error_code error;
    const fs::path folder = base.empty() ? fs::temp_directory_path(error) : base;
    if (error)
        return fail(ErrorKind::io, "no temporary folder: " + error.message());
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread, seeded on first use, so concurrent calls share no state and need
    // no lock.
    thread_local std::mt19937 random{std::random_device{}()};
    // Both bounds are included, hence the minus one: 62 characters give indexes 0 to 61.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    // Starting as a collision lets the first attempt run; any other error, such as a missing
    // parent folder, ends the loop at once.
    DWORD last = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < 100 && last == ERROR_ALREADY_EXISTS; ++attempt) {
        std::string name(prefix);
        for (int i = 0; i < 6; ++i)
            name += alphabet[pick(random)];
        fs::path path = folder / path_from_utf8(name);
        // Fails on a name that exists, so the folder is this call's own.
        if (CreateDirectoryW(path.c_str(), nullptr))
            return path;
        last = GetLastError();
    }
    return fail(ErrorKind::io, "cannot create a temporary folder in " + path_to_utf8(folder) + ": " +
                                   std::system_category().message(static_cast<int>(last)));
}

} // namespace orvane
