#pragma once

#include <string>
#include <string_view>

// The temporary files of write_file_atomically, shared by its two forms (atomic_file_posix.cpp,
// atomic_file_windows.cpp) and remove_stale_temporaries.
namespace orvane::atomic_file_names {

// The six characters that become letters and digits, as mkstemp replaces them.
inline constexpr std::string_view temporary_suffix = "XXXXXX";

inline std::string temporary_prefix(std::string_view target_name)
{
    return "." + std::string(target_name) + ".";
}

} // namespace orvane::atomic_file_names
