#include "platform/windows/webview2_environment.hpp"

#include <memory>
#include <string>
#include <utility>

#include "core/log.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/wide_text.hpp"

namespace orvane::windows {

namespace {

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                   ICoreWebView2EnvironmentOptions* options,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

using EnvironmentCompleted = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                      ICoreWebView2Environment*>;

// The loader comes from the program's folder and nowhere else: a file of that name in the
// working folder or on the search path is never loaded in its place.
Result<CreateEnvironment> load_loader()
{
    static CreateEnvironment create = nullptr;
    if (create)
        return create;
    const auto folder = running_program_file().parent_path();
    if (folder.empty())
        return fail(ErrorKind::platform, "the program's own folder is unknown");
    const auto file = folder / webview2_loader_file;
    HMODULE loader = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loader)
        return fail(ErrorKind::not_found, to_utf8(webview2_loader_file) + " cannot be loaded from the program's folder: " +
                                              describe_hresult(HRESULT_FROM_WIN32(GetLastError())));
    // Kept for the life of the process: the environment's code lives in it.
    create = reinterpret_cast<CreateEnvironment>(
        reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!create)
        return fail(ErrorKind::platform, to_utf8(webview2_loader_file) + " has no CreateCoreWebView2EnvironmentWithOptions");
    return create;
}

// The loader answers a machine without the runtime with "file not found".
Error environment_error(HRESULT result)
{
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || result == HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED))
        return Error{ErrorKind::not_found, "the WebView2 runtime is not installed"};
    return Error{ErrorKind::platform, "the web view cannot be created: " + describe_hresult(result)};
}

} // namespace

void create_environment(const std::filesystem::path& user_data_folder, EnvironmentReady ready)
{
    auto create = load_loader();
    if (!create)
        return ready(std::unexpected(create.error()));
    // Exactly once, whether the start fails at once or later.
    auto once = std::make_shared<EnvironmentReady>(std::move(ready));
    auto done = [once](Result<ComPtr<ICoreWebView2Environment>> outcome) {
        if (auto callback = std::exchange(*once, nullptr))
            callback(std::move(outcome));
    };
    auto completed = EnvironmentCompleted::make([done](HRESULT result, ICoreWebView2Environment* environment) {
        if (FAILED(result) || !environment) {
            done(std::unexpected(environment_error(FAILED(result) ? result : E_FAIL)));
            return S_OK;
        }
        done(ComPtr<ICoreWebView2Environment>(environment));
        return S_OK;
    });
    const std::wstring folder = user_data_folder.wstring();
    const HRESULT started = (*create)(nullptr, folder.empty() ? nullptr : folder.c_str(), nullptr, completed.Get());
    if (FAILED(started)) {
        log::info("the web view's environment did not start: {}", describe_hresult(started));
        done(std::unexpected(environment_error(started)));
    }
}

} // namespace orvane::windows
