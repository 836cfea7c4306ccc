#include "platform/windows/shell_handlers.hpp"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "core/log.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/win32_error.hpp"
#include "platform/windows/win32_handle.hpp"

namespace orvane::windows {

namespace {

// The shell calls into COM; a thread that has no apartment yet gets one for the call.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment()
    {
        // S_FALSE (already set up here) also counts: every successful call is balanced.
        if (SUCCEEDED(result_))
            CoUninitialize();
    }

private:
    HRESULT result_;
};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char wanted, char given) {
               return wanted == std::tolower(static_cast<unsigned char>(given));
           });
}

// RFC 3986's unreserved and reserved characters and the percent sign.
bool is_address_character(char c)
{
    if (std::isalnum(static_cast<unsigned char>(c)))
        return true;
    static constexpr std::string_view others = "-._~:/?#[]@!$&'()*+,;=%";
    return others.find(c) != std::string_view::npos;
}

Result<void> execute(SHELLEXECUTEINFOW& request, const std::string& what)
{
    const ComApartment apartment;
    request.cbSize = sizeof(request);
    request.fMask |= SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    request.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&request))
        return fail(ErrorKind::platform, "cannot open " + what + ": " + system_error_text(GetLastError()));
    return {};
}

// A content type as the MIME database names it: "type/subtype" of token characters, so
// that it names one key below the database and never a path of keys.
bool is_content_type(std::string_view type)
{
    const auto slash = type.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size() ||
        type.find('/', slash + 1) != std::string_view::npos)
        return false;
    return std::all_of(type.begin(), type.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("/!#$&^_.+-").find(c) != std::string_view::npos;
    });
}

Result<std::wstring> extension_of(std::string_view content_type)
{
    const std::string type(content_type);
    if (!is_content_type(type))
        return fail(ErrorKind::invalid_argument, "\"" + type + "\" is no content type");
    const std::wstring key = L"MIME\\Database\\Content Type\\" + to_wide(type);
    std::array<wchar_t, 256> extension{};
    DWORD size = sizeof(extension);
    const LSTATUS read =
        RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), L"Extension", RRF_RT_REG_SZ, nullptr, extension.data(), &size);
    const std::wstring found(extension.data());
    if (read != ERROR_SUCCESS || found.size() < 2 || found.front() != L'.' ||
        found.find_first_of(L"\\/ ") != std::wstring::npos)
        return fail(ErrorKind::not_found, "Windows knows no file extension for " + type);
    return found;
}

Result<std::wstring> query_association(const std::wstring& extension, ASSOCSTR what, std::string_view content_type)
{
    std::array<wchar_t, 1024> text{};
    DWORD length = static_cast<DWORD>(text.size());
    const HRESULT result = AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN | ASSOCF_NOTRUNCATE, what, extension.c_str(),
                                             L"open", text.data(), &length);
    if (FAILED(result) || text[0] == L'\0')
        return fail(ErrorKind::not_found, "Windows has no default program for " + std::string(content_type) + " (" +
                                              to_utf8(extension) + ")");
    return std::wstring(text.data());
}

} // namespace

bool may_hand_to_shell(std::string_view url)
{
    const bool allowed_scheme = starts_with_ignoring_case(url, "https://") || starts_with_ignoring_case(url, "http://") ||
                                starts_with_ignoring_case(url, "mailto:") || starts_with_ignoring_case(url, "tel:");
    const auto colon = url.find(':');
    return allowed_scheme && url.size() > colon + 1 && std::all_of(url.begin(), url.end(), is_address_character);
}

void open_with_default_handler(const std::string& url, std::function<void(Result<void>)> done)
{
    if (!may_hand_to_shell(url))
        return done(fail(ErrorKind::denied, "the shell is not handed this address"));
    const std::wstring address = to_wide(url);
    SHELLEXECUTEINFOW request{};
    request.lpVerb = L"open";
    request.lpFile = address.c_str();
    done(execute(request, "the address"));
}

Result<void> show_in_file_manager(const std::filesystem::path& item)
{
    if (!item.is_absolute())
        return fail(ErrorKind::invalid_argument, "only an absolute path can be shown, not " + utf8_path(item));
    const ComApartment apartment;
    PIDLIST_ABSOLUTE raw_list = nullptr;
    HRESULT result = SHParseDisplayName(item.c_str(), nullptr, &raw_list, 0, nullptr);
    const CoTaskMemory<ITEMIDLIST> list(raw_list);
    if (FAILED(result))
        return fail(ErrorKind::not_found, "Explorer cannot find " + utf8_path(item) + ": " + system_error_text(result));
    result = SHOpenFolderAndSelectItems(list.get(), 0, nullptr, 0);
    if (SUCCEEDED(result))
        return {};
    log::info("Explorer did not show {} ({}); opening its folder instead", utf8_path(item), system_error_text(result));
    const std::filesystem::path folder = item.has_parent_path() ? item.parent_path() : item;
    SHELLEXECUTEINFOW request{};
    request.fMask = SEE_MASK_CLASSNAME;
    request.lpClass = L"Folder"; // a folder, whatever its name looks like
    request.lpVerb = L"open";
    request.lpFile = folder.c_str();
    return execute(request, "the folder " + utf8_path(folder));
}

Result<std::string> ShellFileHandlers::default_program(std::string_view content_type)
{
    auto extension = extension_of(content_type);
    if (!extension)
        return std::unexpected(extension.error());
    auto name = query_association(*extension, ASSOCSTR_FRIENDLYAPPNAME, content_type);
    if (!name)
        return std::unexpected(name.error());
    return to_utf8(*name);
}

Result<void> ShellFileHandlers::open_with_default_program(std::string_view content_type,
                                                          const std::filesystem::path& file)
{
    if (!file.is_absolute())
        return fail(ErrorKind::invalid_argument, "only a file at an absolute path can be opened, not " + utf8_path(file));
    auto extension = extension_of(content_type);
    if (!extension)
        return std::unexpected(extension.error());
    if (auto command = query_association(*extension, ASSOCSTR_COMMAND, content_type); !command)
        return std::unexpected(command.error());
    // The content type decides the program, not the file's name.
    SHELLEXECUTEINFOW request{};
    request.fMask = SEE_MASK_CLASSNAME;
    request.lpClass = extension->c_str();
    request.lpVerb = L"open";
    request.lpFile = file.c_str();
    return execute(request, utf8_path(file));
}

} // namespace orvane::windows
