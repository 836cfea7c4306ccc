#pragma once

#include <string_view>

namespace orvane::bridge {

// Whether a frame inside the program's page may show `url`. The program embeds no foreign
// content, so only documents without an origin of their own elsewhere pass: the program's
// own documents and blobs, and about: and data: documents (they make no request and get an
// opaque origin). A frame of any other origin would be a foreign site inside the program's
// window; it is refused before it loads. Any thread.
bool may_load_in_frame(std::string_view url, std::string_view origin);

} // namespace orvane::bridge
