#pragma once

#include <initializer_list>

#include <webkit/webkit.h>

namespace orvane::gtk {

// Makes the web view's network sessions accept the one server certificate that the
// environment names (see core/trusted_certificate.hpp) for its hosts, and nothing else. Logs
// once what it trusts, or why it trusts nothing; the program starts either way. Null
// sessions are skipped. Main loop only, once, before the first page loads.
void apply_trusted_certificate(std::initializer_list<WebKitNetworkSession*> sessions);

} // namespace orvane::gtk
