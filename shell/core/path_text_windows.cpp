/*
 * Converts paths between UTF-8 and UTF-16 and reduces them to a form fit for comparison. The
 * conversions and the case mapping call the system twice: first without a buffer to learn the
 * length, then to fill a string of that size. The device check stands apart and looks at each part
 * of a path by itself.
 */
#include "core/path_text.hpp"

#include <windows.h>

#include <climits>

namespace orvane {

namespace fs = std::filesystem;

namespace {

constexpr std::wstring_view extended_prefix = L"\\\\?\\";
constexpr std::wstring_view extended_unc_prefix = L"\\\\?\\UNC\\";

// The Windows calls take lengths as int, and -1 would mean terminated text; capping at INT_MAX
// keeps the value positive, and text beyond that is not converted.
int length_of(std::size_t size)
{
    return size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

} // namespace

// Without MB_ERR_INVALID_CHARS both conversions replace what does not decode with U+FFFD.
fs::path path_from_utf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = length_of(text.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return fs::path(std::move(wide));
}

std::string path_to_utf8(const fs::path& path)
{
    const std::wstring& wide = path.native();
    if (wide.empty())
        return {};
    const int size = length_of(wide.size());
    std::string text(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
    return text;
}

fs::path without_extended_prefix(const fs::path& path)
{
    const std::wstring_view native = path.native();
    // The UNC prefix also begins with the shorter one, so it is tested first: \\?\UNC\server\share
    // becomes \\server\share, where the other branch would leave UNC\server\share.
    if (native.starts_with(extended_unc_prefix))
        return fs::path(L"\\\\" + std::wstring(native.substr(extended_unc_prefix.size())));
    if (native.starts_with(extended_prefix))
        return fs::path(std::wstring(native.substr(extended_prefix.size())));
    return path;
}

fs::path::string_type path_identity(const fs::path& path)
{
    std::wstring normal = without_extended_prefix(path).lexically_normal().native();
    if (normal.empty())
        return normal;
    // The invariant upper case is what NTFS compares names by, near enough for keys.
    const int size = length_of(normal.size());
    std::wstring upper(static_cast<std::size_t>(
                           LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, normal.data(), size, nullptr, 0, nullptr, nullptr, 0)),
                       L'\0');
    // A length of 0 means the mapping failed; the normalised path then serves with its case
    // unchanged.
    if (upper.empty())
        return normal;
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, normal.data(), size, upper.data(), static_cast<int>(upper.size()),
                  nullptr, nullptr, 0);
    return upper;
}

bool names_a_device_or_stream(const fs::path& relative)
{
    for (const auto& part : relative) {
        std::wstring name = part.native();
        if (name.find(L':') != std::wstring::npos)
            return true;
        // The device is named by what comes before the first dot, trailing spaces ignored.
        name = name.substr(0, name.find(L'.'));
        // For a name that is empty or all spaces, find_last_not_of gives npos, and npos + 1 wraps
        // to 0, so everything is erased. "nul .txt" is cut to "nul " above and to "nul" here.
        name.erase(name.find_last_not_of(L' ') + 1);
        for (auto& c : name)
            c = static_cast<wchar_t>(c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c);
        if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL")
            return true;
        const bool numbered = name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT"));
        // Windows also takes the superscript digits ¹, ² and ³ as port numbers; COM0 and COM10 do
        // not match.
        if (numbered && ((name[3] >= L'1' && name[3] <= L'9') || name[3] == L'\u00b9' || name[3] == L'\u00b2' ||
                         name[3] == L'\u00b3'))
            return true;
    }
    return false;
}

} // namespace orvane
