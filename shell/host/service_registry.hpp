#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/service.hpp"

namespace orvane {

// The shell's services in their start order. The program names that order, by the services'
// names; a service lands in its place whatever order the code adds it in, so the start order
// cannot drift. Main loop only.
class ServiceRegistry {
public:
    // `start_order` names every service the registry takes, in the order they start.
    explicit ServiceRegistry(std::vector<std::string> start_order);

    // Fails when the start order has no place of the service's name, or when that place is
    // taken already.
    Result<void> add(std::unique_ptr<Service> service);

    // Starts the registered services in their order and stops at the first failure,
    // naming the service that failed.
    Result<void> start_all(ServiceHost& host);

    // Runs every started service's exit handler, in start order.
    void exit_all();

    // The first registered service, in start order, that implements `Interface` (one of the
    // host's interfaces that a backend hands work to, as SecondStartHandler); null when none does.
    template <typename Interface>
    Interface* find() const
    {
        for (const auto& service : services_)
            if (auto* found = dynamic_cast<Interface*>(service.get()))
                return found;
        return nullptr;
    }

private:
    std::vector<std::string> start_order_;
    std::vector<std::unique_ptr<Service>> services_; // by place in the start order; null where none is
    std::size_t started_ = 0;
};

} // namespace orvane
