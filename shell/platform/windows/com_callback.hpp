#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include <wrl/client.h>

namespace orvane::windows {

using Microsoft::WRL::ComPtr;

// A COM object for one of the web view's handler interfaces (an interface of IUnknown with
// a single Invoke), calling a function. `iid` is the interface's identifier: MinGW's
// headers attach none to the interface types.
template <typename Interface, const IID& iid, typename... Args>
class Callback final : public Interface {
public:
    using Function = std::function<HRESULT(Args...)>;

    static ComPtr<Interface> make(Function function)
    {
        ComPtr<Interface> made;
        made.Attach(new Callback(std::move(function)));
        return made;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(wanted, IID_IUnknown) || IsEqualIID(wanted, iid)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_ ? function_(args...) : S_OK; }

private:
    explicit Callback(Function function) : function_(std::move(function)) {}
    ~Callback() = default;

    std::atomic<ULONG> references_{1};
    Function function_;
};

// Takes a string that a web view call allocated (CoTaskMemAlloc) and frees it.
std::string take_string(LPWSTR text);

// The system's text for an HRESULT, with its number: "The system cannot find the file
// specified. (0x80070002)".
std::string describe_hresult(HRESULT result);

} // namespace orvane::windows
