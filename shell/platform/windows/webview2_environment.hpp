#pragma once

#include <windows.h>

#include <WebView2.h>

#include <filesystem>
#include <functional>

#include "core/error.hpp"
#include "platform/windows/com_callback.hpp"

namespace orvane::windows {

// The loader's file, shipped beside the program; loaded from the program's own folder only.
inline constexpr const wchar_t* webview2_loader_file = L"WebView2Loader.dll";

using EnvironmentReady = std::function<void(Result<ComPtr<ICoreWebView2Environment>>)>;

// Starts the web view's browser environment for the installed WebView2 runtime, keeping the
// web view's data in `user_data_folder`. `done` runs on the main thread (its message loop),
// or at once when the start fails before anything runs; the error names what is missing
// ("the WebView2 runtime is not installed", the loader beside the program). Main thread only,
// with COM set up for a single-threaded apartment.
void create_environment(const std::filesystem::path& user_data_folder, EnvironmentReady done);

} // namespace orvane::windows
