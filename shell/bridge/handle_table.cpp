/*
 * Keeps shared objects in a map from number to type and pointer, guarded by one mutex per table.
 * Typed lookups go through find, which compares the recorded type before the pointer is cast back.
 */
#include "bridge/handle_table.hpp"

#include <string>

namespace orvane::bridge {

namespace {
std::atomic<Handle> next_handle{1};
}

Handle HandleTable::add_entry(std::type_index type, std::shared_ptr<void> object)
{
    Handle handle = next_handle.fetch_add(1);
    std::lock_guard lock(mutex_);
    entries_.emplace(handle, Entry{type, std::move(object)});
    return handle;
}

// Backs both get and take. A type mismatch returns before the erase, so a failed take leaves the
// entry in place.
std::shared_ptr<void> HandleTable::find(Handle handle, std::type_index type, bool remove) const
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(handle);
    if (it == entries_.end() || it->second.type != type)
        return nullptr;
    auto object = it->second.object;
    if (remove)
        entries_.erase(it);
    return object;
}

std::unexpected<Error> HandleTable::refuse_unknown(Handle handle)
{
    return fail(ErrorKind::not_found, "resource id " + std::to_string(handle) + " is invalid");
}

bool HandleTable::close(Handle handle)
{
    // Declared before the lock, so it is destroyed after the unlock: an object whose destructor
    // uses this table would otherwise block on the mutex.
    std::shared_ptr<void> closed; // released after the lock
    std::lock_guard lock(mutex_);
    auto it = entries_.find(handle);
    if (it == entries_.end())
        return false;
    closed = std::move(it->second.object);
    entries_.erase(it);
    return true;
}

bool HandleTable::contains(Handle handle) const
{
    std::lock_guard lock(mutex_);
    return entries_.contains(handle);
}

void HandleTable::clear()
{
    std::unordered_map<Handle, Entry> closed;
    std::lock_guard lock(mutex_);
    closed.swap(entries_);
}

} // namespace orvane::bridge
