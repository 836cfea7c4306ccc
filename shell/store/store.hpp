#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/executor.hpp"
#include "core/json.hpp"
#include "core/timers.hpp"
#include "core/error.hpp"

namespace orvane::store {

using Entries = Json::object_t;

// Writes a store's file. The default replaces the file atomically; tests wrap it to
// count writes or to make them fail.
using FileWriter = std::function<Result<void>(const std::filesystem::path& path, std::string_view bytes)>;

FileWriter atomic_file_writer();

inline constexpr std::chrono::milliseconds default_auto_save_delay{100};

struct StoreSettings {
    std::optional<Entries> defaults;
    // How long after a change the store is saved; nullopt never, zero at once.
    std::optional<std::chrono::milliseconds> auto_save;
};

// The file text of a store: pretty-printed JSON with two-space indentation, "{}" when
// empty, no newline at the end, non-ASCII characters as they are.
Result<std::string> serialize_entries(const Entries& entries);

// Logs a failed save: "failed to save store " with the path and the error, both quoted.
void log_save_failure(const std::filesystem::path& path, const Error& error);

// One settings file held in memory: a map of names to JSON values that is written back
// shortly after every change. Any thread: one lock guards the entries and is held for the
// whole of each operation, including the file write of a save.
class Store : public std::enable_shared_from_this<Store> {
public:
    // Starts from a copy of the defaults; reload() lays the file over them. A delayed save
    // waits on `timers`, without a thread, and then writes on `workers`, which must outlive
    // the store and must not run tasks inline.
    static std::shared_ptr<Store> create(std::filesystem::path path, StoreSettings settings, Executor& workers,
                                         Timers& timers, FileWriter writer = atomic_file_writer());

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void set(std::string key, Json value);
    std::optional<Json> get(const std::string& key) const;
    bool has(const std::string& key) const;
    // Whether there was an entry; only a removal schedules a save.
    bool remove(const std::string& key);
    void clear();
    // The entries become the defaults; without defaults, as clear().
    void reset();
    std::vector<std::string> keys() const;
    std::vector<Json> values() const;
    Entries entries() const;
    std::size_t length() const;

    // Reads the file and lays its members over the entries. A file that is missing,
    // unreadable, not JSON or not an object leaves the entries as they are, silently.
    void reload();

    // Cancels a pending delayed save and writes the file now.
    Result<void> save();
    // Drops a pending delayed save without writing, for a store that is being replaced.
    void cancel_pending_save();
    bool has_pending_save() const;

private:
    struct PendingSave;

    Store(std::filesystem::path path, StoreSettings settings, Executor& workers, Timers& timers, FileWriter writer);

    // The callers hold mutex_.
    void changed();
    Result<void> write_locked();
    void save_and_log_locked();
    void cancel_pending_locked();

    // Runs on a worker once the delay of `pending` has run out: saves, unless a later change
    // or a save has replaced or cancelled it meanwhile.
    void run_delayed_save(const std::shared_ptr<PendingSave>& pending);

    const std::filesystem::path path_;
    const StoreSettings settings_;
    Executor& workers_;
    Timers& timers_;
    const FileWriter writer_;

    mutable std::mutex mutex_;
    Entries entries_;

    mutable std::mutex pending_mutex_; // guards pending_ only; taken after mutex_, never before
    std::shared_ptr<PendingSave> pending_;
};

} // namespace orvane::store
