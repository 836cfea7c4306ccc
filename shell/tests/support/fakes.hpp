#pragma once

// Stand-ins for the platform side, so the core runs in unit tests without a display.

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/bridge.hpp"
#include "bridge/event_bus.hpp"
#include "core/temporary_folder.hpp"
#include "core/worker_pool.hpp"
#include "host/service.hpp"
#include "tests/support/task_queue.hpp"
#include "tests/support/thread_timers.hpp"

namespace orvane::testing {

// A desktop that names no per-user folder (as one without HOME): services under test are
// given their files.
class NoUserFolders final : public UserFolders {
public:
    Result<std::filesystem::path> folder(UserFolder) const override
    {
        return fail(ErrorKind::not_found, "the per-user folder cannot be determined: the test host has none");
    }
};

class ImmediateExecutor final : public Executor {
public:
    void post(Task task) override { task(); }
};

class FakePage final : public bridge::Page {
public:
    explicit FakePage(std::string label = "main", std::string origin = "tarnwell://localhost")
        : label_(std::move(label)), origin_(std::move(origin))
    {
    }
    const std::string& window_label() const override { return label_; }
    const std::string& origin() const override { return origin_; }
    bridge::HandleTable& handles() override { return handles_; }
    void send(bridge::CallbackId callback, bridge::Payload message) override
    {
        std::lock_guard lock(mutex_);
        sent.emplace_back(callback, std::move(message));
    }
    std::vector<std::pair<bridge::CallbackId, bridge::Payload>> messages()
    {
        std::lock_guard lock(mutex_);
        return sent;
    }

private:
    std::string label_;
    std::string origin_;
    bridge::HandleTable handles_;
    std::mutex mutex_;
    std::vector<std::pair<bridge::CallbackId, bridge::Payload>> sent;
};

// The same key every time, without a desktop secret store.
class FixedKeySource final : public ProtectionKeySource {
public:
    Result<ProtectionKey> load_or_create() override
    {
        ProtectionKey key{};
        key.fill(0x5a);
        return key;
    }
    Result<std::optional<ProtectionKey>> look_up() override { return load_or_create(); }
};

// A desktop whose default programs the test sets: a content type without one has none.
// Records every file it was asked to open. Any thread.
class FakeFileHandlers final : public FileHandlers {
public:
    Result<std::string> default_program(std::string_view content_type) override
    {
        std::lock_guard lock(mutex_);
        auto found = programs.find(std::string(content_type));
        if (found == programs.end())
            return fail(ErrorKind::not_found, "no default program for " + std::string(content_type));
        return found->second;
    }
    Result<void> open_with_default_program(std::string_view content_type, const std::filesystem::path& file) override
    {
        auto program = default_program(content_type);
        if (!program)
            return std::unexpected(program.error());
        std::lock_guard lock(mutex_);
        opened.push_back(file);
        return {};
    }

    std::map<std::string, std::string> programs;
    std::vector<std::filesystem::path> opened;

private:
    std::mutex mutex_;
};

// A system of the target the test sets ("linux" unless changed), with real private folders
// (mode 0700, as on Linux) and a system folder the test names. Records every installer it
// was asked to start instead of starting it. Any thread.
class FakeInstallerLauncher final : public InstallerLauncher {
public:
    struct Start {
        std::filesystem::path program;
        std::string command_line;
    };

    std::string_view release_target() const override { return target; }
    Result<std::filesystem::path> create_private_folder() override
    {
        return create_private_temporary_folder("tarnwell-orvane-update-");
    }
    Result<std::filesystem::path> system_program_folder() override { return system_folder; }
    Result<void> start_installer(const std::filesystem::path& program, const std::string& command_line) override
    {
        std::lock_guard lock(mutex_);
        if (refusal)
            return std::unexpected(*refusal);
        started.push_back({program, command_line});
        return {};
    }

    std::string target = "linux";
    std::filesystem::path system_folder{"C:\\Windows\\system32"};
    std::optional<Error> refusal; // set: every start fails with it
    std::vector<Start> started;

private:
    std::mutex mutex_;
};

// A ServiceHost whose main loop is a queue the test drains and whose workers are real threads.
class TestHost final : public ServiceHost {
public:
    TestHost() : bridge_(bridge::PermissionSet::program(), main_loop_, workers_), events_(main_loop_) {}

    const ShellConfig& config() const override { return config_; }
    std::span<const std::string> arguments() const override { return arguments_; }
    const std::filesystem::path& program_file() const override { return program_file_; }
    void add_page_script(std::string source) override { scripts.push_back(std::move(source)); }
    bridge::Bridge& bridge() override { return bridge_; }
    bridge::EventBus& events() override { return events_; }
    Executor& main_loop() override { return main_loop_; }
    Executor& workers() override { return workers_; }
    Timers& timers() override { return timers_; }
    // Launches are held until the test finishes them with finish_launches(), the way the
    // desktop reports them later from the main loop.
    void open_with_default_handler(const std::string& url, std::function<void(Result<void>)> done) override
    {
        opened.push_back(url);
        pending_launches.push_back(std::move(done));
    }
    // Held like the launches, and finished with them.
    void show_in_file_manager(const std::filesystem::path& item, std::function<void(Result<void>)> done) override
    {
        shown.push_back(item);
        pending_launches.push_back(std::move(done));
    }
    void finish_launches(const Result<void>& outcome)
    {
        auto launches = std::move(pending_launches);
        pending_launches.clear();
        for (auto& done : launches)
            done(outcome);
    }
    void request_restart() override { ++restarts; }
    void request_exit() override { ++exits; }
    FileHandlers& file_handlers() override { return file_handlers_; }
    InstallerLauncher& installer_launcher() override { return installer_launcher_; }
    ProtectionKeySource& protection_keys() override { return keys_; }
    // No per-user folder: services under test are given their files.
    const UserFolders& user_folders() const override { return folders_; }

    ShellConfig config_;
    std::vector<std::string> opened;
    std::vector<std::filesystem::path> shown;
    std::vector<std::function<void(Result<void>)>> pending_launches;
    int restarts = 0;
    int exits = 0;
    FakeFileHandlers file_handlers_;
    FakeInstallerLauncher installer_launcher_;
    std::filesystem::path program_file_{"/usr/bin/tarnwell-orvane"};
    FixedKeySource keys_;
    NoUserFolders folders_;
    std::vector<std::string> arguments_{"/usr/bin/tarnwell-orvane"};
    std::vector<std::string> scripts;
    TaskQueue main_loop_;
    WorkerPool workers_{4};
    ThreadTimers timers_; // gone before the workers, to which its tasks post
    bridge::Bridge bridge_;
    bridge::EventBus events_;
};

} // namespace orvane::testing
