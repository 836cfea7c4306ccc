#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane::windows::testing {

// The command line that hands each argument to a program unchanged, quoted by the rules
// that CommandLineToArgvW and the C runtime read.
std::wstring command_line(const std::filesystem::path& program, const std::vector<std::wstring>& arguments);

// The probe program built beside the test program.
std::filesystem::path probe_program();

// A program started for a test, its standard output read line by line as it comes. Ended
// when the test lets go of it, if it still runs.
class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::wstring>& arguments);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // The first line (without its line end) for which `wanted` holds, once it has been
    // written; nullopt when the program ends or the time runs out first.
    std::optional<std::string> wait_for_line(const std::function<bool(const std::string&)>& wanted,
                                             std::chrono::milliseconds limit);
    // The exit code once the program has ended; nullopt when it runs on after the limit.
    std::optional<DWORD> wait_for_exit(std::chrono::milliseconds limit);
    std::vector<std::string> lines();

private:
    void read_output(HANDLE pipe);

    PROCESS_INFORMATION process_{};
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool ended_ = false;
};

// Waits, pumping this thread's messages, until `done` holds or the limit passes.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Whether this session can create windows (Wine needs a display for them).
bool windows_can_be_created();

} // namespace orvane::windows::testing
