#pragma once

#include <cstdint>
#include <string>

#include "bridge/answer.hpp"
#include "bridge/handle_table.hpp"

namespace orvane::bridge {

// A callback that the page registered with its bridge: a channel of a streamed answer
// or the handler of an event subscription.
using CallbackId = std::uint32_t;

// One document shown in a web view, as the bridge's operations see it. Any thread.
class Page {
public:
    virtual ~Page() = default;
    virtual const std::string& window_label() const = 0;
    // The origin of the shell's own documents, e.g. "tarnwell://localhost".
    virtual const std::string& origin() const = 0;
    // Requests, responses and other objects that die with the document.
    virtual HandleTable& handles() = 0;
    // Delivers a message to one of the page's callbacks. Messages sent to one callback
    // arrive in the order they were sent; a callback of a page that is gone drops them.
    virtual void send(CallbackId callback, Payload message) = 0;
};

} // namespace orvane::bridge
