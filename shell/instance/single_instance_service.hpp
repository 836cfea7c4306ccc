#pragma once

#include <span>
#include <string>
#include <string_view>

#include "bridge/event_bus.hpp"
#include "host/second_start.hpp"
#include "host/service.hpp"

namespace orvane {

// What the running instance does when the program is started again: bring the window
// `main` forward and pass the first link of the program's scheme to the page. The second
// start's working folder is not used. Main loop only.
class SingleInstanceService final : public Service, public SecondStartHandler {
public:
    std::string_view name() const override { return "single-instance"; }
    Result<void> start(ServiceHost& host) override;

    void on_second_start(AppHandle& app, std::span<const std::string> arguments,
                         std::string_view working_folder) override;

private:
    bridge::EventBus* events_ = nullptr;
};

} // namespace orvane
