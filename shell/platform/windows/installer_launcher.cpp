#include "platform/windows/installer_launcher.hpp"

#include <windows.h>

#include <bcrypt.h>
#include <sddl.h>
#include <shellapi.h>

#include <vector>

#include "platform/windows/wide_text.hpp"
#include "platform/windows/win32_error.hpp"
#include "platform/windows/win32_handle.hpp"

namespace orvane::windows {

namespace {

// ERROR_ELEVATION_REQUIRED, which MinGW-w64's headers do not name.
constexpr DWORD elevation_required = 740;

std::unexpected<Error> failed(std::string_view what, DWORD code = ::GetLastError())
{
    return fail(ErrorKind::platform, std::string(what) + ": " + system_error_text(code));
}

// The security identifier of the user this process runs as, in its string form ("S-1-5-21-…").
Result<std::wstring> user_sid()
{
    HANDLE raw_token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token))
        return failed("cannot read the process's token");
    const Win32Handle token(raw_token);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return failed("cannot read the user of the process's token");
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(user->User.Sid, &text))
        return failed("cannot name the user's security identifier");
    const LocalMemory<wchar_t> owned(text);
    return std::wstring(text);
}

Result<std::wstring> random_suffix()
{
    unsigned char bytes[8];
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return fail(ErrorKind::platform, "the system's random number generator failed");
    static constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring suffix;
    for (const unsigned char byte : bytes) {
        suffix += digits[byte >> 4];
        suffix += digits[byte & 0x0f];
    }
    return suffix;
}

} // namespace

Result<std::filesystem::path> WindowsInstallerLauncher::create_private_folder()
{
    wchar_t base[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    if (length == 0 || length > MAX_PATH)
        return failed("no temporary folder");
    auto sid = user_sid();
    if (!sid)
        return std::unexpected(sid.error());
    // Protected (P): nothing is inherited from the temporary folder; full access for the user
    // and the system account, for the folder and what is created in it (OICI).
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + *sid + L")(A;OICI;FA;;;SY)";
    PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &raw_descriptor,
                                                                nullptr))
        return failed("cannot build the temporary folder's access list");
    const LocalMemory<void> descriptor(raw_descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, raw_descriptor, FALSE};
    // A name that exists already is someone else's: a new one is drawn, never reused.
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto suffix = random_suffix();
        if (!suffix)
            return std::unexpected(suffix.error());
        const std::filesystem::path folder = std::filesystem::path(base) / (L"tarnwell-orvane-update-" + *suffix);
        if (::CreateDirectoryW(folder.c_str(), &attributes))
            return folder;
        if (const DWORD error = ::GetLastError(); error != ERROR_ALREADY_EXISTS)
            return failed("cannot create a temporary folder in " + utf8_path(base), error);
    }
    return fail(ErrorKind::io, "cannot create a temporary folder in " + utf8_path(base) + ": every name was taken");
}

Result<std::filesystem::path> WindowsInstallerLauncher::system_program_folder()
{
    wchar_t folder[MAX_PATH + 1];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return failed("no system folder");
    return std::filesystem::path(std::wstring(folder, length));
}

Result<void> WindowsInstallerLauncher::start_installer(const std::filesystem::path& program,
                                                       const std::string& command_line)
{
    std::wstring line = to_wide(command_line);
    const std::wstring folder = program.parent_path().wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                         folder.c_str(), &startup, &process)) {
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        return {};
    }
    const DWORD error = ::GetLastError();
    const std::string name = utf8_path(program);
    if (error != elevation_required)
        return failed("cannot start " + name, error);

    // The parameters are the command line after the program's quoted path.
    const std::wstring quoted = L"\"" + program.wstring() + L"\"";
    const std::wstring whole = to_wide(command_line);
    std::wstring parameters = whole.starts_with(quoted) ? whole.substr(quoted.size()) : whole;
    if (parameters.starts_with(L' '))
        parameters.erase(0, 1);
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = L"runas";
    execute.lpFile = program.c_str();
    execute.lpParameters = parameters.c_str();
    execute.lpDirectory = folder.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&execute))
        return failed("cannot start " + name + " with the user's consent");
    return {};
}

} // namespace orvane::windows
