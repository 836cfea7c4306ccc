#pragma once

#include <array>
#include <memory>

#include "host/service.hpp"

namespace orvane {

// The fixed place of each shell service in the start order. A service lands in its
// slot whatever order the code adds it in, so the start order cannot drift. The first four
// are the bridge's own operations, which every backend offers alike; they start before the
// services proper.
enum class ServiceSlot : std::size_t {
    events,
    resources,
    app_info,
    value_protection,
    single_instance,
    updater,
    url_opener,
    deep_link,
    process_control,
    os_info,
    http_client,
    settings_store,
};

inline constexpr std::size_t service_slot_count = 12;

class ServiceRegistry {
public:
    // Fails when the slot is already taken.
    Result<void> add(ServiceSlot slot, std::unique_ptr<Service> service);

    // Starts the registered services in slot order and stops at the first failure,
    // naming the service that failed.
    Result<void> start_all(ServiceHost& host);

    // Runs every started service's exit handler, in slot order.
    void exit_all();

    template <typename Visit>
    void for_each(Visit&& visit) const
    {
        for (const auto& service : services_)
            if (service)
                visit(*service);
    }

private:
    std::array<std::unique_ptr<Service>, service_slot_count> services_;
    std::size_t started_ = 0;
};

} // namespace orvane
