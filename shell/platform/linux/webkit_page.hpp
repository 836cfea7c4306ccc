#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <webkit/webkit.h>

#include "core/executor.hpp"
#include "bridge/page.hpp"

namespace orvane::gtk {

// One shell document in a WebKitWebView. Messages for a document that has been
// replaced (reload, navigation) are dropped, so nothing meant for one page reaches
// another.
class WebKitPage final : public bridge::Page, public std::enable_shared_from_this<WebKitPage> {
public:
    WebKitPage(WebKitWebView* view, std::string window_label, std::string origin, Executor& main_loop);
    ~WebKitPage() override;

    const std::string& window_label() const override { return window_label_; }
    const std::string& origin() const override { return origin_; }
    bridge::HandleTable& handles() override { return handles_; }
    void send(bridge::CallbackId callback, bridge::Payload message) override; // any thread

    // Main loop only: the document is gone; later messages are dropped.
    void retire();

private:
    void deliver(bridge::CallbackId callback, const std::string& envelope); // main loop

    GWeakRef view_;
    std::string window_label_;
    std::string origin_;
    Executor& main_loop_;
    bridge::HandleTable handles_;
    std::atomic<bool> retired_{false};
};

// The text a payload travels in: {"kind":"json","value":…} or {"kind":"bytes","base64":…}.
std::string envelope_of(const bridge::Payload& payload);

} // namespace orvane::gtk
