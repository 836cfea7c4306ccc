/*
 * Passes services and setup hook to run_shell; returns its result.
 */
#include "app/setup.hpp"
#include "host/shell.hpp"

int main(int argc, char** argv)
{
    return orvane::run_shell(argc, argv, orvane::program_services(), &orvane::setup_app);
}
