#include "platform/windows/single_instance_guard.hpp"

#include <shellapi.h>

#include <exception>

#include "core/log.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/win32_handle.hpp"

namespace orvane::windows {

namespace {

struct Names {
    std::wstring mutex;
    std::wstring window_class;
    std::wstring window_title;
};

Names names_of(std::string_view identifier)
{
    const std::wstring base = to_wide(identifier);
    return {base + L"-sim", base + L"-sic", base + L"-siw"};
}

// The message window never shows, never activates and lets the mouse through.
constexpr DWORD message_window_ex_style = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT;

// The user account that a process runs as: copied out of its token, compared with EqualSid.
std::vector<BYTE> user_of_process(HANDLE process)
{
    HANDLE raw_token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw_token))
        return {};
    const Win32Handle token(raw_token);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return {};
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    const DWORD sid_size = GetLengthSid(user->User.Sid);
    std::vector<BYTE> sid(sid_size);
    if (!CopySid(sid_size, sid.data(), user->User.Sid))
        return {};
    return sid;
}

// A window of the right class and title is only a name that any program can take: the
// arguments (a sign-in's answer among them) go only to a window of a process that runs as
// this user.
bool runs_as_this_user(DWORD process_id)
{
    const Win32Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
    if (!process)
        return false;
    auto theirs = user_of_process(process.get());
    auto ours = user_of_process(GetCurrentProcess());
    return !theirs.empty() && !ours.empty() && EqualSid(theirs.data(), ours.data());
}

SingleInstanceGuard::Claim hand_over_to(HWND window, const HandOver& this_start)
{
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    if (process_id == 0 || !runs_as_this_user(process_id)) {
        log::warn("the single-instance window belongs to another user's program: starting on our own");
        return SingleInstanceGuard::Claim::independent;
    }
    // This start is what the user just launched, so it may let the running instance take the
    // foreground; refused or not, the hand-over goes on.
    AllowSetForegroundWindow(process_id);

    std::string bytes = encode_hand_over(this_start);
    if (bytes.size() > SingleInstanceGuard::largest_hand_over) {
        log::warn("the command line is too long to hand over ({} bytes): starting on our own", bytes.size());
        return SingleInstanceGuard::Claim::independent;
    }
    COPYDATASTRUCT data{};
    data.dwData = hand_over_data_kind;
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.data();
    DWORD_PTR answer = 0;
    // Bounded, so that a running instance that hangs cannot hang every later start with it.
    const LRESULT sent =
        SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                            SingleInstanceGuard::hand_over_timeout_ms, &answer);
    if (sent == 0) {
        log::warn("the running instance did not take the start (error {}): starting on our own", GetLastError());
        return SingleInstanceGuard::Claim::independent;
    }
    if (answer != 1) {
        log::warn("the running instance refused the start: starting on our own");
        return SingleInstanceGuard::Claim::independent;
    }
    return SingleInstanceGuard::Claim::handed_over;
}

} // namespace

std::string encode_hand_over(const HandOver& start)
{
    std::string bytes = start.working_folder;
    for (const auto& argument : start.arguments) {
        bytes += '|';
        bytes += argument;
    }
    bytes += '\0';
    return bytes;
}

HandOver decode_hand_over(std::string_view bytes)
{
    if (auto end = bytes.find('\0'); end != std::string_view::npos)
        bytes = bytes.substr(0, end);
    // Through UTF-16 and back: the one conversion that turns invalid UTF-8 into U+FFFD.
    const std::string text = to_utf8(to_wide(bytes));
    HandOver start;
    std::string_view rest = text;
    auto separator = rest.find('|');
    start.working_folder = std::string(rest.substr(0, separator));
    while (separator != std::string_view::npos) {
        rest.remove_prefix(separator + 1);
        separator = rest.find('|');
        start.arguments.emplace_back(rest.substr(0, separator));
    }
    return start;
}

HandOver this_process_start()
{
    HandOver start;
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (length < folder.size()) {
            folder.resize(length);
            break;
        }
        folder.resize(length);
    }
    start.working_folder = to_utf8(folder);
    int count = 0;
    if (LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int index = 0; index < count; ++index)
            start.arguments.push_back(to_utf8(arguments[index]));
        LocalFree(arguments);
    }
    return start;
}

std::pair<SingleInstanceGuard::Claim, std::unique_ptr<SingleInstanceGuard>>
SingleInstanceGuard::claim(std::string_view identifier, const HandOver& this_start,
                           std::function<void(HandOver)> on_second_start)
{
    const Names names = names_of(identifier);
    Win32Handle mutex(CreateMutexW(nullptr, TRUE, names.mutex.c_str()));
    const DWORD created = GetLastError();
    if (!mutex) {
        // Most likely another account's program of the same name in this session.
        log::warn("cannot create the single-instance mutex (error {}): starting on our own", created);
        return {Claim::independent, nullptr};
    }
    if (created == ERROR_ALREADY_EXISTS) {
        mutex.reset(); // an independent start keeps nothing
        HWND running = FindWindowW(names.window_class.c_str(), names.window_title.c_str());
        if (!running)
            return {Claim::independent, nullptr};
        return {hand_over_to(running, this_start), nullptr};
    }

    std::unique_ptr<SingleInstanceGuard> guard(
        new SingleInstanceGuard(mutex.release(), names.window_class, std::move(on_second_start)));
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &SingleInstanceGuard::window_procedure;
    window_class.hInstance = module;
    window_class.lpszClassName = guard->window_class_.c_str();
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        log::warn("cannot register the single-instance window class (error {}): later starts run on their own",
                  GetLastError());
        return {Claim::first, std::move(guard)};
    }
    // Created as a pop-up already: an overlapped window would be given a caption's minimum size.
    HWND window = CreateWindowExW(message_window_ex_style, guard->window_class_.c_str(), names.window_title.c_str(),
                                  WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module, guard.get());
    if (!window) {
        log::warn("cannot create the single-instance window (error {}): later starts run on their own",
                  GetLastError());
        return {Claim::first, std::move(guard)};
    }
    SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP);
    return {Claim::first, std::move(guard)};
}

SingleInstanceGuard::SingleInstanceGuard(HANDLE mutex, std::wstring window_class,
                                         std::function<void(HandOver)> on_second_start)
    : mutex_(mutex), window_class_(std::move(window_class)), on_second_start_(std::move(on_second_start))
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (window_)
        DestroyWindow(window_);
    UnregisterClassW(window_class_.c_str(), GetModuleHandleW(nullptr));
    // The mutex was created owned: release it before closing, so that it is never abandoned.
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
}

LRESULT CALLBACK SingleInstanceGuard::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_NCCREATE: {
        auto* guard = static_cast<SingleInstanceGuard*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        guard->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(guard));
        break;
    }
    case WM_COPYDATA:
        if (auto* guard = reinterpret_cast<SingleInstanceGuard*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            if (LRESULT answer = guard->on_copy_data(*reinterpret_cast<const COPYDATASTRUCT*>(lparam)))
                return answer;
        break;
    case WM_NCDESTROY:
        if (auto* guard = reinterpret_cast<SingleInstanceGuard*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            guard->window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Only what a later start of this program sends: the right kind, a length that Windows has
// copied for us and that a command line can fill, and text that ends with its zero byte.
// Windows delivers copy-data only from this session's desktop, and its integrity levels keep
// a less trusted program from sending at all. Anything else gets the default answer, 0.
LRESULT SingleInstanceGuard::on_copy_data(const COPYDATASTRUCT& data)
{
    if (data.dwData != hand_over_data_kind)
        return 0;
    if (data.lpData == nullptr || data.cbData == 0 || data.cbData > largest_hand_over)
        return 0;
    const std::string_view bytes(static_cast<const char*>(data.lpData), data.cbData);
    if (bytes.find('\0') == std::string_view::npos)
        return 0;
    HandOver start = decode_hand_over(bytes);
    // An exception must not unwind through Windows' frames of another process's message.
    try {
        if (on_second_start_)
            on_second_start_(std::move(start));
    } catch (const std::exception& failure) {
        log::error("handling a second start failed: {}", failure.what());
    } catch (...) {
        log::error("handling a second start failed");
    }
    return 1;
}

} // namespace orvane::windows
