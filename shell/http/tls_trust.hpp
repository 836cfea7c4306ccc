#pragma once

#include <string>

namespace orvane::http {

// Which certificate authorities the client trusts. Certificate and host name checks are
// always on; this only says where the trusted certificates are. Empty fields leave
// libcurl's built-in defaults (the system's bundle).
struct TlsTrust {
    std::string ca_file;
    std::string ca_dir;

    // The standard environment, read as the curl tool reads it: CURL_CA_BUNDLE, else
    // SSL_CERT_FILE and SSL_CERT_DIR.
    static TlsTrust from_environment();
};

} // namespace orvane::http
