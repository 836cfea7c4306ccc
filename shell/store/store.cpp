#include "store/store.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/log.hpp"
#include "core/path_text.hpp"
#include "core/atomic_file.hpp"

namespace orvane::store {

namespace {

std::optional<Entries> read_file_entries(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object())
        return std::nullopt; // also what a parse error yields (a discarded value)
    // The object check above makes this safe to call, since get_ref throws on a type mismatch.
    // Moving spares a deep copy of the whole file.
    return std::move(parsed.get_ref<Entries&>());
}

} // namespace

FileWriter atomic_file_writer()
{
    return [](const std::filesystem::path& path, std::string_view bytes) { return write_file_atomically(path, bytes); };
}

Result<std::string> serialize_entries(const Entries& entries)
{
    try {
        return Json(entries).dump(2);
    } catch (const Json::exception& error) {
        // Only a string that is not valid UTF-8 gets here; the bridge never delivers one.
        return fail(ErrorKind::invalid_argument, std::string("cannot serialize the store: ") + error.what());
    }
}

void log_save_failure(const std::filesystem::path& path, const Error& error)
{
    log::error("failed to save store {:?} with error {:?}", path_to_utf8(path), error.message);
}

// One wait for a delayed save. A change replaces it with a new one, which restarts the wait;
// its timer goes with it, and a save that it handed to the workers already finds that it is no
// longer the pending one.
struct Store::PendingSave {
    Timer timer;
};

std::shared_ptr<Store> Store::create(std::filesystem::path path, StoreSettings settings, Executor& workers,
                                     Timers& timers, FileWriter writer)
{
    return std::shared_ptr<Store>(
        new Store(std::move(path), std::move(settings), workers, timers, std::move(writer)));
}

Store::Store(std::filesystem::path path, StoreSettings settings, Executor& workers, Timers& timers,
             FileWriter writer)
    : path_(std::move(path)), settings_(std::move(settings)), workers_(workers), timers_(timers),
      writer_(std::move(writer)),
      entries_(settings_.defaults.value_or(Entries{}))
{
}

void Store::set(std::string key, Json value)
{
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(std::move(key), std::move(value));
    changed();
}

std::optional<Json> Store::get(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    if (found == entries_.end())
        return std::nullopt;
    return found->second;
}

bool Store::has(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    return entries_.contains(key);
}

bool Store::remove(const std::string& key)
{
    std::lock_guard lock(mutex_);
    if (entries_.erase(key) == 0)
        return false;
    changed();
    return true;
}

void Store::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    changed();
}

void Store::reset()
{
    std::lock_guard lock(mutex_);
    // Copies the defaults, so they stay intact in settings_ for the next reset.
    entries_ = settings_.defaults.value_or(Entries{});
    changed();
}

std::vector<std::string> Store::keys() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& [key, value] : entries_)
        keys.push_back(key);
    return keys;
}

std::vector<Json> Store::values() const
{
    std::lock_guard lock(mutex_);
    std::vector<Json> values;
    values.reserve(entries_.size());
    for (const auto& [key, value] : entries_)
        values.push_back(value);
    return values;
}

Entries Store::entries() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

std::size_t Store::length() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void Store::reload()
{
    std::lock_guard lock(mutex_);
    auto from_file = read_file_entries(path_);
    if (!from_file)
        return;
    // Entries absent from the file survive: {a:1, b:2} with a file of {b:3} becomes {a:1, b:3}.
    // changed() is not called, so loading does not schedule a write of what was just read.
    for (auto& [key, value] : *from_file)
        entries_.insert_or_assign(key, std::move(value));
}

Result<void> Store::save()
{
    std::lock_guard lock(mutex_);
    // The write below already holds every change made so far, so the delayed save would only
    // repeat it. If the write fails, the error goes to the caller and no delayed retry remains.
    cancel_pending_locked();
    return write_locked();
}

void Store::cancel_pending_save()
{
    std::lock_guard lock(mutex_);
    cancel_pending_locked();
}

bool Store::has_pending_save() const
{
    std::lock_guard lock(pending_mutex_);
    return pending_ != nullptr;
}

Result<void> Store::write_locked()
{
    auto text = serialize_entries(entries_);
    // Text that cannot be serialized returns before the writer is called, which leaves the file as
    // it was.
    if (!text)
        return std::unexpected(text.error());
    return writer_(path_, *text);
}

void Store::save_and_log_locked()
{
    if (auto saved = write_locked(); !saved)
        log_save_failure(path_, saved.error());
}

void Store::cancel_pending_locked()
{
    std::lock_guard lock(pending_mutex_);
    pending_.reset(); // its timer with it
}

void Store::changed()
{
    if (!settings_.auto_save)
        return;
    if (*settings_.auto_save <= std::chrono::milliseconds::zero()) {
        save_and_log_locked();
        return;
    }
    auto pending = std::make_shared<PendingSave>();
    // The timer's task only hands the save to the workers: the file is written there, and
    // the time runs on the timers, so a wait of any length holds no worker. The task keeps
    // the store until then: a store whose handle the page closes still saves its last change.
    pending->timer = timers_.start(*settings_.auto_save, [store = shared_from_this(), waiting = std::weak_ptr(pending),
                                                          &workers = workers_] {
        workers.post([store, waiting] {
            if (auto still_waiting = waiting.lock())
                store->run_delayed_save(still_waiting);
        });
    });
    std::lock_guard lock(pending_mutex_);
    pending_ = std::move(pending); // a wait that was running ends with its timer
}

void Store::run_delayed_save(const std::shared_ptr<PendingSave>& pending)
{
    // The locks in their usual order: a change or a save that got in first has replaced or
    // dropped this wait, and one that comes later sees no pending save.
    std::lock_guard store_lock(mutex_);
    {
        std::lock_guard lock(pending_mutex_);
        if (pending_ != pending)
            return;
        pending_.reset();
    }
    save_and_log_locked();
}

} // namespace orvane::store
