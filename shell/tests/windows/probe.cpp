// A second program for the adapter tests, started by them:
//   probe hold <identifier>          claims the instance, writes "claim first" and then, for
//                                    the first later start, one line "received <JSON>", and
//                                    ends (exit code 3 when none comes within a minute)
//   probe hang <identifier>          claims the instance, writes "claim first" and then never
//                                    looks at its messages again, as a hung program
//   probe start <identifier> [args]  claims the instance with this start; exit code 0 when
//                                    handed over, 1 when independent, 2 when first
//   probe record [args]              appends its arguments as one JSON line to the file that
//                                    ORVANE_PROBE_LOG names (a stand-in for a shell handler)
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/windows/single_instance_guard.hpp"
#include "platform/windows/wide_text.hpp"

using namespace orvane::windows;

namespace {

void write_line(const std::string& line)
{
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

const char* name_of(SingleInstanceGuard::Claim claim)
{
    switch (claim) {
    case SingleInstanceGuard::Claim::first: return "first";
    case SingleInstanceGuard::Claim::handed_over: return "handed_over";
    case SingleInstanceGuard::Claim::independent: return "independent";
    }
    return "?";
}

int hang(const std::string& identifier)
{
    auto [claim, guard] = SingleInstanceGuard::claim(identifier, this_process_start(), [](HandOver) {});
    write_line(std::string("claim ") + name_of(claim));
    // Until the test ends this process.
    WaitForSingleObject(GetCurrentProcess(), INFINITE);
    return 0;
}

int hold(const std::string& identifier)
{
    const DWORD main_thread = GetCurrentThreadId();
    auto [claim, guard] = SingleInstanceGuard::claim(identifier, this_process_start(), [main_thread](HandOver start) {
        nlohmann::json received{{"working_folder", start.working_folder},
                                {"arguments", start.arguments},
                                {"on_main_thread", GetCurrentThreadId() == main_thread}};
        write_line("received " + received.dump());
        PostQuitMessage(0);
    });
    write_line(std::string("claim ") + name_of(claim));
    if (claim != SingleInstanceGuard::Claim::first)
        return 2;
    SetTimer(nullptr, 0, 60'000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER)
            return 3;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

int start(const std::string& identifier)
{
    auto [claim, guard] = SingleInstanceGuard::claim(identifier, this_process_start(), [](HandOver) {});
    switch (claim) {
    case SingleInstanceGuard::Claim::handed_over: return 0;
    case SingleInstanceGuard::Claim::independent: return 1;
    case SingleInstanceGuard::Claim::first: return 2;
    }
    return 4;
}

int record(const std::vector<std::string>& arguments)
{
    const wchar_t* log = _wgetenv(L"ORVANE_PROBE_LOG");
    if (!log)
        return 5;
    std::ofstream out(std::filesystem::path(log), std::ios::app | std::ios::binary);
    out << nlohmann::json(arguments).dump() << "\n";
    return out ? 0 : 6;
}

} // namespace

int main()
{
    const auto arguments = this_process_start().arguments;
    if (arguments.size() >= 3 && arguments[1] == "hold")
        return hold(arguments[2]);
    if (arguments.size() >= 3 && arguments[1] == "hang")
        return hang(arguments[2]);
    if (arguments.size() >= 3 && arguments[1] == "start")
        return start(arguments[2]);
    if (arguments.size() >= 2 && arguments[1] == "record")
        return record(std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    return 64;
}
