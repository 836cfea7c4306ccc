#pragma once

// Runs tests/support/https_test_server.py as a child process (the test target defines
// ORVANE_HTTPS_TEST_SERVER as its path).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

extern char** environ;

namespace orvane::testing {

// The HTTPS server of tests/support, run as a child process for the whole suite. It makes
// its own throwaway certificate authority.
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

} // namespace orvane::testing
