#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.hpp"
#include "core/executor.hpp"
#include "bridge/page.hpp"
#include "core/error.hpp"

namespace orvane::bridge {

using SubscriptionId = std::uint32_t;

// Shell events: named JSON messages delivered to the page's subscriptions. A target of
// nullopt means every listener; otherwise the listeners of that window (and those that
// listen to every target).
class EventBus {
public:
    explicit EventBus(Executor& main_loop);

    // Letters, digits, "-", "/", ":" and "_" only.
    static bool valid_name(std::string_view name);

    // Main loop only.
    Result<SubscriptionId> listen(std::string event, std::optional<std::string> target,
                                  std::shared_ptr<Page> page, CallbackId handler);
    bool unlisten(std::string_view event, SubscriptionId id);
    // Drops every subscription of a document that is gone (reloaded or closed).
    void forget(const Page& page);

    // Any thread. Deliveries happen on the main loop in emission order.
    Result<void> emit(std::string event, Json payload, std::optional<std::string> target = std::nullopt);

private:
    struct Subscription {
        SubscriptionId id;
        std::string event;
        std::optional<std::string> target;
        std::weak_ptr<Page> page;
        CallbackId handler;
    };

    void deliver(const std::string& event, const Json& payload, const std::optional<std::string>& target);

    Executor& main_loop_;
    std::vector<Subscription> subscriptions_; // main loop only
    SubscriptionId next_id_ = 1;
};

} // namespace orvane::bridge
