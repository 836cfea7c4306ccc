// Stands in for tarnwell-orvane.exe where the installer is tested without the real program:
// a file to install, and a program that reports how it was started.
//   ORVANE_STAND_IN_RECORD=<file>  writes the arguments it was given (as CommandLineToArgvW
//                                  reads its command line, program path left out) to the
//                                  file, UTF-8, each followed by a zero byte
//   ORVANE_STAND_IN_HOLD=<file>    then runs on until that file exists (at most 120 s), as a
//                                  running instance of the program would; ORVANE_STAND_IN_RUNNING
//                                  names a file it creates once it runs
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::wstring variable(const wchar_t* name)
{
    wchar_t value[4096];
    const DWORD length = ::GetEnvironmentVariableW(name, value, 4096);
    return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

std::string utf8(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

bool write_file(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    ::CloseHandle(file);
    return ok;
}

} // namespace

int wmain()
{
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments)
        return 3;
    const std::wstring running = variable(L"ORVANE_STAND_IN_RUNNING");
    if (!running.empty() && !write_file(running, "running"))
        return 4;
    const std::wstring record = variable(L"ORVANE_STAND_IN_RECORD");
    if (!record.empty()) {
        std::string recorded;
        for (int i = 1; i < count; ++i) {
            recorded += utf8(arguments[i]);
            recorded += '\0';
        }
        // Whole or not at all: whoever waits for the record never reads half of it.
        const std::wstring part = record + L".part";
        if (!write_file(part, recorded) || !::MoveFileExW(part.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING))
            return 4;
    }
    ::LocalFree(arguments);
    const std::wstring hold = variable(L"ORVANE_STAND_IN_HOLD");
    for (int round = 0; !hold.empty() && round < 1200; ++round) {
        if (::GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES)
            break;
        ::Sleep(100);
    }
    return 0;
}
