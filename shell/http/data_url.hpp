#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace orvane::http {

struct DataUrl {
    std::string mime_type; // "text/plain;charset=US-ASCII" when the address names none
    std::vector<std::uint8_t> body;
};

// Decodes a "data:" address in its percent-encoded or base64 form, as browsers do.
// Fails with "failed to process data url" (no comma, so no body) or "failed to decode
// data url into bytes" (the base64 text is not valid). Any thread.
Result<DataUrl> decode_data_url(std::string_view address);

} // namespace orvane::http
