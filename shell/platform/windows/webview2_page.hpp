#pragma once

#include <windows.h>

#include <WebView2.h>

#include <atomic>
#include <memory>
#include <string>

#include "bridge/page.hpp"
#include "core/executor.hpp"
#include "core/json.hpp"

namespace orvane::windows {

// One shell document in the WebView2 view. Messages for a document that has been replaced
// (reload, navigation) are dropped, so nothing meant for one page reaches another.
class WebView2Page final : public bridge::Page, public std::enable_shared_from_this<WebView2Page> {
public:
    // `view` is not owned: the bridge retires the page before the view goes.
    WebView2Page(ICoreWebView2* view, std::string window_label, std::string origin, Executor& main_loop);

    const std::string& window_label() const override { return window_label_; }
    const std::string& origin() const override { return origin_; }
    bridge::HandleTable& handles() override { return handles_; }
    void send(bridge::CallbackId callback, bridge::Payload message) override; // any thread

    // Main thread only. Posts a message to the document, if it is still this page's and
    // still one of the program's own.
    void post(const Json& message);
    // Main thread only: the document is gone; later messages are dropped.
    void retire();
    bool retired() const { return retired_; }

private:
    ICoreWebView2* view_;
    std::string window_label_;
    std::string origin_;
    Executor& main_loop_;
    bridge::HandleTable handles_;
    std::atomic<bool> retired_{false};
};

// The text a payload travels in: {"kind":"json","value":…} or {"kind":"bytes","base64":…}.
std::string envelope_of(const bridge::Payload& payload);

} // namespace orvane::windows
