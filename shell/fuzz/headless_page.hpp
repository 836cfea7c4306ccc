#pragma once

#include <cstddef>
#include <string>

#include "bridge/page.hpp"

namespace orvane::fuzz {

// The page of one document, without a web view: what the shell sends to its callbacks is
// turned into the text the web view would carry, then dropped. Any thread.
class HeadlessPage final : public bridge::Page {
public:
    HeadlessPage(std::string window_label, std::string origin)
        : window_label_(std::move(window_label)), origin_(std::move(origin))
    {
    }

    const std::string& window_label() const override { return window_label_; }
    const std::string& origin() const override { return origin_; }
    bridge::HandleTable& handles() override { return handles_; }
    void send(bridge::CallbackId callback, bridge::Payload message) override;

    // The text the page would receive for an answer or a callback message.
    static std::string envelope_of(const bridge::Payload& payload);

private:
    std::string window_label_;
    std::string origin_;
    bridge::HandleTable handles_;
};

} // namespace orvane::fuzz
