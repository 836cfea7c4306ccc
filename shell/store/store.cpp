/*
 * Keeps a store's entries in memory and writes them as JSON, either inside the changing call or on
 * a worker after a quiet period. A method that alters entries_ through the page-facing operations
 * does so under mutex_ and then calls changed(), which saves at once, posts a delayed save or
 * restarts the one waiting. Store and worker share a PendingSave, and pending_ names the current
 * one; a worker whose PendingSave is no longer there writes nothing. Locks are taken in the order
 * mutex_, pending_mutex_, PendingSave::mutex, and another order could deadlock.
 */
#include "store/store.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/log.hpp"
#include "core/atomic_file.hpp"

namespace orvane::store {

namespace {

using Clock = std::chrono::steady_clock;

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
    log::error("failed to save store {:?} with error {:?}", path.string(), error.message);
}

// A delayed save's signals: a change restarts the wait, an explicit save cancels it.
struct Store::PendingSave {
    // Guards both flags. The worker releases it while it waits on wake, so signalling never has to
    // sit out the delay.
    std::mutex mutex;
    std::condition_variable wake;
    bool restart = false;
    bool cancelled = false;
};

std::shared_ptr<Store> Store::create(std::filesystem::path path, StoreSettings settings, Executor& workers,
                                     FileWriter writer)
{
    return std::shared_ptr<Store>(new Store(std::move(path), std::move(settings), workers, std::move(writer)));
}

Store::Store(std::filesystem::path path, StoreSettings settings, Executor& workers, FileWriter writer)
    : path_(std::move(path)), settings_(std::move(settings)), workers_(workers), writer_(std::move(writer)),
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
    if (!pending_)
        return;
    {
        // The flag is set under the mutex the worker waits with, so the signal cannot fall between
        // its check of the flag and its wait.
        std::lock_guard signal(pending_->mutex);
        pending_->cancelled = true;
    }
    pending_->wake.notify_one();
    // The worker holds its own reference, so the PendingSave outlives this. The next change finds
    // pending_ empty and posts a new task.
    pending_.reset();
}

void Store::changed()
{
    if (!settings_.auto_save)
        return;
    // With a zero or negative delay the file is written before the changing call returns, still
    // under mutex_. A failure is only logged, so that caller does not learn of it.
    if (*settings_.auto_save <= std::chrono::milliseconds::zero()) {
        save_and_log_locked();
        return;
    }
    std::lock_guard lock(pending_mutex_);
    if (pending_) {
        {
            std::lock_guard signal(pending_->mutex);
            pending_->restart = true;
        }
        pending_->wake.notify_one();
        return;
    }
    pending_ = std::make_shared<PendingSave>();
    // The captured self keeps the store alive until the task ends, even if everyone else lets go
    // of it. Both mutexes are held here, so a task run inline would try to lock mutex_ a second
    // time on this thread.
    workers_.post([self = shared_from_this(), pending = pending_] { self->run_delayed_save(pending); });
}

// Each change moves the deadline: with a delay of 100 ms and changes at 0, 60 and 120 ms, one save
// happens at about 220 ms. Changes that keep coming faster than the delay keep postponing it. The
// worker thread stays occupied for the whole wait.
void Store::run_delayed_save(const std::shared_ptr<PendingSave>& pending)
{
    const auto delay = *settings_.auto_save;
    for (;;) {
        {
            std::unique_lock lock(pending->mutex);
            auto deadline = Clock::now() + delay;
            for (;;) {
                if (pending->cancelled)
                    return;
                if (pending->restart) {
                    pending->restart = false;
                    deadline = Clock::now() + delay;
                }
                // A signal can arrive just as the wait times out, so the flags are looked at again
                // before leaving. A spurious wakeup goes round with the deadline unchanged.
                if (pending->wake.wait_until(lock, deadline) == std::cv_status::timeout && !pending->restart &&
                    !pending->cancelled)
                    break;
            }
        }
        // The locks in their usual order: a change or a save that got in first has either
        // restarted this wait or cancelled it, and one that comes later sees no pending save.
        std::lock_guard store_lock(mutex_);
        {
            std::lock_guard lock(pending_mutex_);
            // While this task waited for mutex_, a save may have cancelled it and a later change
            // may have installed another PendingSave, which belongs to a different task.
            if (pending_ != pending)
                return;
            std::lock_guard signal(pending->mutex);
            // Leaves the locks and waits again. The flag stays set, and the first pass of the
            // inner loop clears it.
            if (pending->restart)
                continue;
            // Cleared before writing, so a failed write does not block later delayed saves.
            // has_pending_save() can therefore be false while the file is still being written.
            pending_.reset();
        }
        save_and_log_locked();
        return;
    }
}

} // namespace orvane::store
