#pragma once

#include <nlohmann/json.hpp>

namespace orvane {

using Json = nlohmann::json;

} // namespace orvane
