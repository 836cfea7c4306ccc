/*
 * Registers the services, then hands them to the shell with setup_app.
 */
#include "app/setup.hpp"
#include "host/shell.hpp"

int main(int argc, char** argv)
{
    orvane::ServiceRegistry services;
    orvane::register_services(services);
    return orvane::run_shell(argc, argv, std::move(services), &orvane::setup_app);
}
