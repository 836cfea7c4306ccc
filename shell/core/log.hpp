#pragma once

// The shell logs through spdlog; this header fixes the logger name so that every
// subsystem writes to the same sink and tests can swap it out.
#include <spdlog/spdlog.h>

namespace orvane::log {

using spdlog::debug;
using spdlog::error;
using spdlog::info;
using spdlog::warn;

} // namespace orvane::log
