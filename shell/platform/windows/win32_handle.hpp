#pragma once

#include <windows.h>
#include <objbase.h>

#include <memory>

#include "core/c_handle.hpp"

namespace orvane::windows {

// A kernel object's handle (mutex, process, token, file), closed with CloseHandle. Null and
// INVALID_HANDLE_VALUE both mean none: Win32 returns either, by function.
class Win32Handle {
public:
    Win32Handle() = default;
    explicit Win32Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Win32Handle(const Win32Handle&) = delete;
    Win32Handle& operator=(const Win32Handle&) = delete;
    Win32Handle(Win32Handle&& other) noexcept : handle_(other.release()) {}
    Win32Handle& operator=(Win32Handle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~Win32Handle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE release()
    {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void reset(HANDLE handle = nullptr)
    {
        if (handle_)
            CloseHandle(handle_);
        handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// Memory that Windows hands out with LocalAlloc (DPAPI's blobs, CommandLineToArgvW) or
// CoTaskMemAlloc (SHGetKnownFolderPath, SHParseDisplayName).
template <typename T>
using LocalMemory = CHandle<T, LocalFree>;
template <typename T>
using CoTaskMemory = CHandle<T, CoTaskMemFree>;

} // namespace orvane::windows
