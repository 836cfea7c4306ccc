/*
 * _Exit skips destructors and atexit handlers, so standard error is flushed by hand before leaving
 * with status 101.
 */
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/fatal.hpp"

namespace orvane {

void fatal(std::string_view message)
{
    std::fprintf(stderr, "tarnwell-orvane: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::_Exit(101);
}

} // namespace orvane
