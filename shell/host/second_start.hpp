#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/shell.hpp"

namespace orvane {

// What the running program does when it is started again. The backend keeps the program to
// one instance and hands each later start, with its arguments (program path first) and its
// working folder, to the registered service that implements this (ServiceRegistry::find).
// Main loop only, after the services have started.
class SecondStartHandler {
public:
    virtual ~SecondStartHandler() = default;
    virtual void on_second_start(AppHandle& app, std::span<const std::string> arguments,
                                 std::string_view working_folder) = 0;
};

} // namespace orvane
