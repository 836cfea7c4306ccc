/*
 * Publishes one set of operating-system values in two ways: as a frozen object on window, through
 * a page script, and as answers to the os:* operations. The handlers hold copies taken at start.
 * The locale is answered only by its operation and is not in the script.
 */
#include "system/os_info_service.hpp"

namespace orvane {

std::string OsInfoService::page_script(const OsValues& values)
{
    Json page_values{
        {"eol", values.eol},         {"type", values.type}, {"platform", values.platform},
        {"family", values.family},   {"version", values.version}, {"arch", values.arch},
        {"exeExtension", values.exe_extension},
    };
    // The dumped JSON serves as a JavaScript object literal, with quotes and backslashes in values
    // escaped. Freezing protects the members, while the property flags keep the name itself from
    // being reassigned or redefined.
    return "Object.defineProperty(window, '__TARNWELL_OS__', { value: Object.freeze(" + page_values.dump() +
           "), writable: false, configurable: false, enumerable: false });";
}

Result<void> OsInfoService::start(ServiceHost& host)
{
    host.add_page_script(page_script(values_));
    auto constant = [&host](std::string command, std::string value) {
        host.bridge().add(std::move(command), bridge::RunOn::main_loop,
                          [value = std::move(value)](const bridge::CallContext&) { return bridge::answer(value); });
    };
    constant("os:arch", values_.arch);
    constant("os:exe_extension", values_.exe_extension);
    constant("os:family", values_.family);
    constant("os:os_type", values_.type);
    constant("os:platform", values_.platform);
    constant("os:version", values_.version);
    host.bridge().add("os:locale", bridge::RunOn::main_loop, [locale = values_.locale](const bridge::CallContext&) {
        // An unknown locale is answered without a value instead of as an empty string.
        return locale.empty() ? bridge::answer() : bridge::answer(locale);
    });
    return {};
}

} // namespace orvane
