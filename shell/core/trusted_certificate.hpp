#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace orvane {

// One server certificate that the web view accepts for a few named hosts although no
// authority it trusts has signed it: the local sandbox's own certificate, for development
// and the end-to-end tests. The page fetches the map's tiles itself, through the web view's
// network stack, which reads neither CURL_CA_BUNDLE nor SSL_CERT_FILE.
//
// Nothing else about TLS changes: every other certificate and every other host is checked as
// always, and this exact certificate is accepted only for these hosts (the address's host
// name, whatever its port).
struct TrustedCertificate {
    std::string file; // where it was read from, for the log
    std::string pem;  // the first certificate of the file (a chain file starts with the server's own)
    std::vector<std::string> hosts; // lower case
};

// The settings, read from the environment once at start:
//   ORVANE_WEBVIEW_TRUSTED_CERTIFICATE  a PEM file holding the server certificate (no key);
//   ORVANE_WEBVIEW_TRUSTED_HOSTS        host names or IPv4 addresses, comma-separated, no port
//                                       (default "localhost").
inline constexpr const char* trusted_certificate_variable = "ORVANE_WEBVIEW_TRUSTED_CERTIFICATE";
inline constexpr const char* trusted_hosts_variable = "ORVANE_WEBVIEW_TRUSTED_HOSTS";

// nullopt when no certificate is named; an error when the file or the host list is unusable.
Result<std::optional<TrustedCertificate>> trusted_certificate_from_environment();

// The checks behind it, on the file's text and the host list ("" for the default).
Result<TrustedCertificate> parse_trusted_certificate(std::string_view pem_text, std::string_view hosts);

} // namespace orvane
