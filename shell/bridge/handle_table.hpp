#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "core/error.hpp"

namespace orvane::bridge {

using Handle = std::uint32_t;

// Shell objects that outlive a call, by the number the page refers to them with.
// Numbers are unique across every table of the process, so a number never names
// two objects. Any thread; the lock is held only to add, look up or take an entry.
class HandleTable {
public:
    template <typename T>
    Handle add(std::shared_ptr<T> object)
    {
        return add_entry(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(object)));
    }

    // The object, or null when the number is unknown or names an object of another type.
    template <typename T>
    std::shared_ptr<T> get(Handle handle) const
    {
        return std::static_pointer_cast<T>(find(handle, std::type_index(typeid(T)), false));
    }

    // Like get, and the entry is gone afterwards.
    template <typename T>
    std::shared_ptr<T> take(Handle handle)
    {
        return std::static_pointer_cast<T>(find(handle, std::type_index(typeid(T)), true));
    }

    // The answer to a call that names a number no table holds an object of the expected
    // type for (never given, closed, or another kind of object).
    static std::unexpected<Error> refuse_unknown(Handle handle);

    // Removes the entry whatever its type; false when there was none.
    bool close(Handle handle);
    bool contains(Handle handle) const;
    void clear();

private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> object;
    };

    Handle add_entry(std::type_index type, std::shared_ptr<void> object);
    std::shared_ptr<void> find(Handle handle, std::type_index type, bool remove) const;

    mutable std::mutex mutex_;
    mutable std::unordered_map<Handle, Entry> entries_;
};

} // namespace orvane::bridge
