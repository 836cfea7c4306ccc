#pragma once

#include <atomic>
#include <chrono>

#include "http/tls_trust.hpp"
#include "update/update_transport.hpp"

namespace orvane::updater {

// The updater's requests over HTTPS with libcurl: https only, redirects included (a
// redirect to any other scheme fails the request), certificate and host name checks always
// on, trusting the same authorities as the shell's HTTP client. A transfer that receives
// nothing for `stall` fails; a body shorter than its Content-Length fails. Any thread;
// each get blocks its thread until the response has ended.
class CurlUpdateTransport final : public update::UpdateTransport {
public:
    CurlUpdateTransport(http::TlsTrust trust, std::chrono::seconds stall);

    Result<void> get(const update::UpdateRequest& request, update::UpdateResponseSink& sink) override;
    void stop() override { stopped_ = true; }

private:
    http::TlsTrust trust_;
    std::chrono::seconds stall_;
    std::atomic<bool> stopped_{false};
};

} // namespace orvane::updater
