#include "child_process.hpp"

#include <stdexcept>

#include "core/windows_command_line.hpp"
#include "platform/windows/wide_text.hpp"

namespace orvane::windows::testing {

namespace {

std::wstring quoted(const std::wstring& argument)
{
    return to_wide(quote_windows_argument(to_utf8(argument)));
}

} // namespace

std::wstring command_line(const std::filesystem::path& program, const std::vector<std::wstring>& arguments)
{
    std::wstring line = quoted(program.native());
    for (const auto& argument : arguments)
        line += L" " + quoted(argument);
    return line;
}

std::filesystem::path probe_program()
{
    std::wstring own(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
        if (length < own.size()) {
            own.resize(length);
            break;
        }
        own.resize(own.size() * 2);
    }
    return std::filesystem::path(own).parent_path() / L"orvane_windows_probe.exe";
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::wstring>& arguments)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherited, 0))
        throw std::runtime_error("cannot create a pipe");
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line = command_line(program, arguments);
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process_);
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        throw std::runtime_error("cannot start the probe program");
    }
    reader_ = std::thread([this, read_end] { read_output(read_end); });
}

ChildProcess::~ChildProcess()
{
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 10'000);
    }
    reader_.join();
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

void ChildProcess::read_output(HANDLE pipe)
{
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        const std::lock_guard lock(mutex_);
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::string line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines_.push_back(std::move(line));
            pending.erase(0, end + 1);
        }
        changed_.notify_all();
    }
    CloseHandle(pipe);
    const std::lock_guard lock(mutex_);
    if (!pending.empty())
        lines_.push_back(pending);
    ended_ = true;
    changed_.notify_all();
}

std::optional<std::string> ChildProcess::wait_for_line(const std::function<bool(const std::string&)>& wanted,
                                                       std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    changed_.wait_for(lock, limit, [&] {
        for (const auto& line : lines_)
            if (wanted(line)) {
                found = line;
                return true;
            }
        return ended_;
    });
    return found;
}

std::optional<DWORD> ChildProcess::wait_for_exit(std::chrono::milliseconds limit)
{
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

std::vector<std::string> ChildProcess::lines()
{
    const std::lock_guard lock(mutex_);
    return lines_;
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Wakes for any message or after a short slice, to look at `done` again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 20)),
                                  QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

bool windows_can_be_created()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return false;
    DestroyWindow(window);
    return true;
}

} // namespace orvane::windows::testing
