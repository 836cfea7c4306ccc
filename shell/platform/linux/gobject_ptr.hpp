#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <glib-object.h>

#include "core/c_handle.hpp"

namespace orvane::gtk {

// Owns one reference of a GObject.
template <typename T>
using GObjectPtr = CHandle<T, g_object_unref>;

// Takes over a reference the caller already owns (a "transfer full" return value).
template <typename T>
GObjectPtr<T> adopt(T* object)
{
    return GObjectPtr<T>(object);
}

// GLib values that are not GObjects, each freed with its own function.
using GErrorPtr = CHandle<GError, g_error_free>;
using GCharPtr = CHandle<gchar, g_free>;
using GStrvPtr = CHandle<gchar*, g_strfreev>;
using GBytesPtr = CHandle<GBytes, g_bytes_unref>;

// Destroys a source (it never dispatches again and its callback data is freed; one that is
// dispatching finishes first) and releases the caller's reference.
inline void destroy_source(GSource* source)
{
    g_source_destroy(source);
    g_source_unref(source);
}

// A source attached to a main context, owned: when its owner lets go, the source is
// destroyed and released. Safe from any thread, and for a source that has removed itself
// already.
using AttachedSource = CHandle<GSource, destroy_source>;

// Attaches a new source (the caller's reference, as g_timeout_source_new and its kind return
// it) to the default main context, with its callback.
inline AttachedSource attach_source(GSource* source, GSourceFunc callback, gpointer data,
                                    GDestroyNotify destroy_data = nullptr)
{
    g_source_set_callback(source, callback, data, destroy_data);
    g_source_attach(source, nullptr);
    return AttachedSource(source);
}

// Watches an object without keeping it alive: get() answers null once the object has been
// disposed (a destroyed widget is), and `gone` runs then, once, so that what depends on the
// object (a timer that uses it) can end with it. Main loop only; not movable, since GLib holds
// its address until one of the two goes.
template <typename T>
class WeakObject {
public:
    explicit WeakObject(T* object, std::function<void()> gone = {}) : object_(object), gone_(std::move(gone))
    {
        if (object_)
            g_object_weak_ref(G_OBJECT(object_), &WeakObject::on_disposed, this);
    }
    WeakObject(const WeakObject&) = delete;
    WeakObject& operator=(const WeakObject&) = delete;
    ~WeakObject()
    {
        if (object_)
            g_object_weak_unref(G_OBJECT(object_), &WeakObject::on_disposed, this);
    }

    T* get() const { return object_; }

private:
    static void on_disposed(gpointer self, GObject*)
    {
        auto* watch = static_cast<WeakObject*>(self);
        watch->object_ = nullptr;
        if (auto gone = std::exchange(watch->gone_, {}))
            gone();
    }

    T* object_;
    std::function<void()> gone_;
};

// A signal connection that is disconnected when its owner goes away. It does not keep the
// instance alive: a weak pointer learns when the instance is finalized first, and the
// connection then has nothing left to disconnect.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) : instance_(instance), id_(id) { watch(); }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
    SignalConnection& operator=(SignalConnection&& other) noexcept
    {
        if (this != &other) {
            disconnect();
            other.unwatch();
            instance_ = std::exchange(other.instance_, nullptr);
            id_ = std::exchange(other.id_, 0);
            watch();
        }
        return *this;
    }
    ~SignalConnection() { disconnect(); }

    void disconnect()
    {
        if (instance_) {
            unwatch();
            if (id_ && g_signal_handler_is_connected(instance_, id_))
                g_signal_handler_disconnect(instance_, id_);
        }
        instance_ = nullptr;
        id_ = 0;
    }

private:
    // The weak pointer is the member itself, so it has to move along with the connection.
    void watch()
    {
        if (instance_)
            g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
    }
    void unwatch()
    {
        if (instance_)
            g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
    }

    gpointer instance_ = nullptr;
    gulong id_ = 0;
};

} // namespace orvane::gtk
