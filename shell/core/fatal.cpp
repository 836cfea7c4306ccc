/*
 * Prints a fatal message to standard error, hands the same line to the notice if one is set, then
 * ends the process.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/fatal.hpp"

namespace orvane {

namespace {

FatalNotice fatal_notice = nullptr;

} // namespace

void set_fatal_notice(FatalNotice notice)
{
    fatal_notice = notice;
}

void fatal(std::string_view message)
{
    std::fprintf(stderr, "tarnwell-orvane: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    if (fatal_notice)
        fatal_notice("tarnwell-orvane: " + std::string(message));
    // _Exit runs no destructors or atexit handlers.
    std::_Exit(101);
}

} // namespace orvane
