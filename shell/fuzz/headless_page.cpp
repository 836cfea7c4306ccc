#include "fuzz/headless_page.hpp"

#include <variant>

namespace orvane::fuzz {

void HeadlessPage::send(bridge::CallbackId, bridge::Payload message)
{
    (void)envelope_of(message);
}

std::string HeadlessPage::envelope_of(const bridge::Payload& payload)
{
    // As the web view's end serialises it; bytes go as base64 there, which needs no check here.
    if (const auto* value = std::get_if<Json>(&payload))
        return Json{{"kind", "json"}, {"value", *value}}.dump(-1, ' ', false, Json::error_handler_t::replace);
    return R"({"kind":"bytes"})";
}

} // namespace orvane::fuzz
