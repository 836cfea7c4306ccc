/*
 * Gives each test a private scratch folder that lives as long as its TempFolder object, and reads
 * and writes whole files byte for byte.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/path_text.hpp"
#include "core/temporary_folder.hpp"

namespace orvane::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        auto created = create_private_temporary_folder("orvane-test-");
        // Throwing here means the destructor never runs with an empty path.
        if (!created)
            throw std::runtime_error(created.error().message);
        path_ = std::move(*created);
    }
    // A copy would delete the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        // With an error code remove_all reports failure without throwing filesystem_error out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    // The leaf is UTF-8 text, as the shell's paths are.
    std::filesystem::path operator/(std::string_view leaf) const { return path_ / path_from_utf8(leaf); }

private:
    std::filesystem::path path_;
};

inline std::optional<std::string> read_text(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives nullopt, an empty one an empty string.
    if (!file)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline void write_text(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so a following read_text sees the
    // text.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace orvane::testing
