#pragma once

// Runs tests/support/https_test_server.py as a child process (the test target defines
// ORVANE_HTTPS_TEST_SERVER as its path).

#ifdef _WIN32
#include <winsock2.h> // before windows.h, for whoever includes the loopback listener too
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/path_text.hpp"

#ifndef _WIN32
extern char** environ;
#endif

namespace orvane::testing {

// The HTTPS server of tests/support, run as a child process for the whole suite. It makes
// its own throwaway certificate authority.
#ifdef _WIN32
// Under Wine the server is the build machine's Python, a Unix program that Wine starts itself
// but without the Windows handles of its standard input and output, with RSA keys (see the
// script). So a shell of the build
// machine runs it with the port written into a file of the folder, and with an input that
// ends once the file "running" is gone: the server's end.
class TestServer {
  public:
    explicit TestServer(const std::filesystem::path& folder) : running_(folder / "running")
    {
        const auto unix_name = wine_unix_name();
        if (!unix_name)
            return; // only under Wine
        const auto where = unix_name(folder);
        if (!where)
            return;
        std::ofstream(running_) << "the server runs while this file exists\n";
        const std::wstring script = path_from_utf8(ORVANE_HTTPS_TEST_SERVER).native();
        // Wine splits the command line into the Unix program's arguments by the rules of Windows.
        std::wstring command = L"/bin/bash -c \"cd \\\"$0\\\" && exec python3 \\\"$1\\\" . --rsa >port.txt 2>server.log "
                               L"< <(while [ -e running ]; do sleep 0.1; done)\" \"" +
                               *where + L"\" \"" + script + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
            return;
        if (started.hProcess)
            CloseHandle(started.hProcess);
        if (started.hThread)
            CloseHandle(started.hThread);
        // The port, once the server has made its certificates and listens.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (port_ == 0 && std::chrono::steady_clock::now() < give_up) {
            std::ifstream written(folder / "port.txt");
            std::string line;
            if (std::getline(written, line) && !line.empty() && written.good())
                port_ = std::stoi(line);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        authority_ = folder / "ca.pem";
    }

    ~TestServer()
    {
        std::error_code ignored;
        std::filesystem::remove(running_, ignored);
    }

    bool running() const { return port_ > 0; }
    // By name: Windows's TLS (in libcurl's Schannel) matches a certificate's names, not its
    // addresses.
    std::string url(std::string_view path) const
    {
        return "https://localhost:" + std::to_string(port_) + std::string(path);
    }
    const std::filesystem::path& authority() const { return authority_; }

  private:
    // Wine's kernel32 names the Unix file of a Windows path; nothing when this is no Wine.
    static std::function<std::optional<std::wstring>(const std::filesystem::path&)> wine_unix_name()
    {
        using Convert = char*(__cdecl*)(const wchar_t*);
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        auto convert = kernel ? reinterpret_cast<Convert>(
                                    reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                              : nullptr;
        if (!convert)
            return {};
        return [convert](const std::filesystem::path& path) -> std::optional<std::wstring> {
            char* name = convert(path.c_str());
            if (!name)
                return std::nullopt;
            std::wstring wide = path_from_utf8(name).native();
            HeapFree(GetProcessHeap(), 0, name);
            return wide;
        };
    }

    std::filesystem::path running_;
    int port_ = 0;
    std::filesystem::path authority_;
};
#else
class TestServer {
  public:
    explicit TestServer(const std::filesystem::path& folder)
    {
        int to_server[2];
        int from_server[2];
        if (pipe(to_server) != 0 || pipe(from_server) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_server[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, from_server[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, to_server[1]);
        posix_spawn_file_actions_addclose(&actions, from_server[0]);
        std::string script = ORVANE_HTTPS_TEST_SERVER;
        std::string where = folder.string();
        char* argv[] = {const_cast<char*>("python3"), script.data(), where.data(), nullptr};
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(to_server[0]);
        close(from_server[1]);
        stdin_ = to_server[1];

        std::string line;
        char c = 0;
        while (read(from_server[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        close(from_server[0]);
        port_ = line.empty() ? 0 : std::stoi(line);
        authority_ = folder / "ca.pem";
    }

    // Closing its input ends the server.
    ~TestServer()
    {
        if (stdin_ >= 0)
            close(stdin_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }

    bool running() const { return port_ > 0; }
    std::string url(std::string_view path) const
    {
        return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    const std::filesystem::path& authority() const { return authority_; }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
    std::filesystem::path authority_;
};

#endif

} // namespace orvane::testing
