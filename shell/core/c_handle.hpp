#pragma once

#include <memory>

namespace orvane {

// Frees an object of a C library with that library's own function (curl_easy_cleanup,
// zip_discard, g_object_unref, ...) and leaves a null pointer alone, so that it also serves
// as the deleter of a shared_ptr.
template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* object) const
    {
        if (object)
            Free(object);
    }
};

// Owns one object of a C library: CHandle<CURL, curl_easy_cleanup>. The one way the shell
// holds such an object, whatever the library.
template <typename T, auto Free>
using CHandle = std::unique_ptr<T, FreeWith<Free>>;

} // namespace orvane
