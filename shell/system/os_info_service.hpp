#pragma once

#include "host/service.hpp"
#include "system/os_values.hpp"

namespace orvane {

// Puts the operating-system values on the page (read-only, before its scripts run) and
// answers the os:* operations.
class OsInfoService final : public Service {
public:
    explicit OsInfoService(OsValues values = read_os_values()) : values_(std::move(values)) {}
    std::string_view name() const override { return "os-info"; }
    Result<void> start(ServiceHost& host) override;

    static std::string page_script(const OsValues& values);

private:
    OsValues values_;
};

} // namespace orvane
