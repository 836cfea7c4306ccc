#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::windows {

// What one start of the program hands to the running one: its working folder and its
// command-line arguments, program path first.
struct HandOver {
    std::string working_folder;
    std::vector<std::string> arguments;

    bool operator==(const HandOver&) const = default;
};

// The copy-data message's data kind for a hand-over.
inline constexpr ULONG_PTR hand_over_data_kind = 1542;

// The hand-over's bytes: the working folder, then "|" and each argument, then one zero byte
// (part of the result). Any thread.
std::string encode_hand_over(const HandOver& start);

// Reads the bytes up to the first zero byte (all of them without one), invalid UTF-8 as
// U+FFFD, and splits them at every "|": the working folder first, then the arguments. An
// argument that itself held "|" comes back as several. Any thread.
HandOver decode_hand_over(std::string_view bytes);

// This process's start: its working folder and its command line as Windows splits it.
HandOver this_process_start();

// Keeps the program to one instance per logon session: a named mutex marks the running
// instance, whose hidden message window receives each later start's hand-over as a
// WM_COPYDATA message.
//
// The objects are named after the program's identifier: the mutex identifier + "-sim", the
// message window's class identifier + "-sic" and its title identifier + "-siw".
class SingleInstanceGuard {
public:
    enum class Claim {
        first,       // this is the running instance: the guard lives until the program ends
        handed_over, // another instance has taken this start: exit with code 0
        independent, // another instance holds the mutex without a window yet (it is starting or
                     // ending): run on, holding nothing, never receiving later starts
    };

    // Main thread, before any window of the program exists. Claims the instance or hands
    // `this_start` to the running one, waiting until it has handled it (at most
    // hand_over_timeout; a running instance that does not answer in time, or refuses,
    // leaves this start independent). The guard comes back only with Claim::first.
    // `on_second_start` runs on this thread, inside its message loop, once per later start.
    static std::pair<Claim, std::unique_ptr<SingleInstanceGuard>> claim(std::string_view identifier,
                                                                        const HandOver& this_start,
                                                                        std::function<void(HandOver)> on_second_start);

    // How long a later start waits for the running instance to take its hand-over.
    static constexpr UINT hand_over_timeout_ms = 10'000;
    // The most a hand-over may hold: a command line and a working folder of Windows' longest.
    static constexpr DWORD largest_hand_over = 256 * 1024;

    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;
    // On the thread that claimed: destroys the message window and closes the mutex.
    ~SingleInstanceGuard();

    HWND message_window() const { return window_; }

private:
    SingleInstanceGuard(HANDLE mutex, std::wstring window_class, std::function<void(HandOver)> on_second_start);
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT on_copy_data(const COPYDATASTRUCT& data);

    HANDLE mutex_;
    std::wstring window_class_;
    std::function<void(HandOver)> on_second_start_;
    HWND window_ = nullptr;
};

} // namespace orvane::windows
