#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "bridge/handle_table.hpp"
#include "core/json.hpp"
#include "host/service.hpp"
#include "store/store.hpp"

namespace orvane::store {

struct OpenOptions {
    StoreSettings settings{.defaults = std::nullopt, .auto_save = default_auto_save_delay};
    // Drop an open store of the same path and start afresh from the defaults, without the file.
    bool create_new = false;
};

// The longest auto-save delay the page may ask for. A change waits that long for its file, and
// a crash within the wait loses it: beyond a minute a delay protects nothing worth that risk.
inline constexpr std::chrono::milliseconds longest_page_auto_save_delay{60'000};

// The options of "store:open" as the page gives them: {autoSave?: true (the default delay),
// false (no auto-save) or milliseconds up to longest_page_auto_save_delay, createNew?: boolean}.
void from_json(const Json& json, OpenOptions& options);

// The settings-store service: the open stores by file path, their page operations
// ("store:open", "store:get", ...), and the save of every store when the program ends.
// Stores live in the program-wide handle table, so a page that reloads finds its store
// again; closing a store's handle removes it from the registry.
class SettingsStoreService final : public Service {
public:
    // Where relative store paths lie. Unset: the host's per-user settings folder.
    using DataFolder = std::function<Result<std::filesystem::path>()>;

    explicit SettingsStoreService(DataFolder data_folder = {}, FileWriter writer = atomic_file_writer());

    std::string_view name() const override { return "settings-store"; }
    Result<void> start(ServiceHost& host) override;
    // Saves every open store, and a closed one whose save still waits; a failure is logged and
    // the next store is saved all the same.
    void on_exit() override;

    // Any thread, after start().

    // The store's handle: the open one for that path, or a new store with the file laid
    // over the defaults. Fails when the data folder cannot be determined.
    Result<bridge::Handle> open(std::string_view path, const OpenOptions& options);
    std::optional<bridge::Handle> find(std::string_view path);
    std::shared_ptr<Store> store(bridge::Handle handle) const;

    // The absolute, normalized path of a store: relative paths lie in the data folder,
    // and no path may lead out of it.
    Result<std::filesystem::path> resolve(std::string_view path) const;

private:
    struct Registered {
        bridge::Handle handle;
        std::weak_ptr<Store> store;
    };

    // The caller holds mutex_. The registered store of that path, dropping an entry whose
    // handle was closed.
    std::shared_ptr<Store> registered_locked(const std::filesystem::path& path);
    void add_operations(bridge::Bridge& bridge);

    DataFolder data_folder_;
    const FileWriter writer_;
    Executor* workers_ = nullptr;
    Timers* timers_ = nullptr;
    bridge::HandleTable* handles_ = nullptr;

    mutable std::mutex mutex_; // the registry; taken before a store's own lock
    // By the identity of the resolved path (core/path_text.hpp).
    std::map<std::filesystem::path::string_type, Registered> registry_;
};

// The setup hook's store: "store.json" with the default service address under "baseURL",
// after removing the temporary files that writes cut off by a crash left beside it; saved
// at once (a failure of that save is logged and otherwise ignored). Fails when the
// store cannot be created.
Result<bridge::Handle> open_startup_store(SettingsStoreService& service);

} // namespace orvane::store
