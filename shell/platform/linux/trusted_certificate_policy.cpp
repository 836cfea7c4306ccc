/*
 * Reads the certificate setting from the environment, parses its PEM text and registers the
 * certificate with each given session for each configured host. A failure at either step is logged
 * and leaves the sessions as they were.
 */
#include "platform/linux/trusted_certificate_policy.hpp"

#include "core/log.hpp"
#include "core/trusted_certificate.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace orvane::gtk {

void apply_trusted_certificate(std::initializer_list<WebKitNetworkSession*> sessions)
{
    auto trusted = trusted_certificate_from_environment();
    if (!trusted) {
        log::error("{} is not used: {}", trusted_certificate_variable, trusted.error().message);
        return;
    }
    // The outer result tells whether the setting could be read, the inner optional whether there
    // is one. An absent setting is normal and ends here without a log line.
    if (!trusted->has_value())
        return;
    const TrustedCertificate& setting = **trusted;

    GError* raw_error = nullptr;
    auto certificate = adopt(g_tls_certificate_new_from_pem(
        setting.pem.c_str(), static_cast<gssize>(setting.pem.size()), &raw_error));
    // Takes ownership of the error at once, so that it is freed on every path.
    GErrorPtr error(raw_error);
    if (!certificate) {
        log::error("{} is not used: {}: {}", trusted_certificate_variable, setting.file,
                   error ? error->message : "not a certificate");
        return;
    }
    // The subject serves only the log line and may be null, which is logged as "?".
    GCharPtr subject(g_tls_certificate_get_subject_name(certificate.get()));
    for (const auto& host : setting.hosts) {
        // WebKit accepts exactly this certificate for exactly this host; certificate checks
        // stay on for every other certificate and host.
        for (auto* session : sessions)
            if (session)
                webkit_network_session_allow_tls_certificate_for_host(session, certificate.get(),
                                                                      host.c_str());
        log::info("the web view trusts the certificate \"{}\" from {} for {}", subject ? subject.get() : "?",
                  setting.file, host);
    }
}

} // namespace orvane::gtk
