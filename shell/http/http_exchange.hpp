#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http/cookie_jar.hpp"
#include "http/request_plan.hpp"
#include "http/response_stream.hpp"
#include "http/tls_trust.hpp"
#include "http/transfer_engine.hpp"

namespace orvane::http {

// The text a send fails with when its request was cancelled.
inline constexpr std::string_view request_canceled = "Request canceled";

// A response whose head the page has and whose body it may still read. Any thread.
class HttpResponse {
  public:
    HttpResponse(ResponseHead head, std::shared_ptr<ResponseStream> body, std::shared_ptr<Transfer> transfer,
                 std::weak_ptr<TransferEngine> engine);
    // A body that nobody can read any more stops its transfer.
    ~HttpResponse();
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    const ResponseHead& head() const { return head_; }
    ResponseStream& body() { return *body_; }
    bool set_cookies() const { return transfer_ && transfer_->set_cookies(); }
    // True for the first caller only: a body is read once.
    bool claim_body() { return !body_claimed_.exchange(true); }
    // Stops the transfer of a body that has not ended: the body fails with "Request canceled".
    void cancel();

  private:
    ResponseHead head_;
    std::shared_ptr<ResponseStream> body_;
    std::shared_ptr<Transfer> transfer_; // null for a response made without the network
    std::weak_ptr<TransferEngine> engine_;
    std::atomic<bool> body_claimed_ = false;
};

// A prepared request: sent once, cancellable until its response's head has arrived.
// Any thread.
class HttpRequest {
  public:
    HttpRequest(PreparedRequest prepared, std::weak_ptr<TransferEngine> engine);

    using Outcome = Result<std::shared_ptr<HttpResponse>>;

    // Starts the request and returns at once. `done` runs once when the final response's
    // head has arrived or the request failed (libcurl's message, a limit's message, or
    // "Request canceled"): on the calling thread when that is known before the start, else
    // on the transfer thread, where it must not block.
    void send(const TlsTrust& trust, HttpLimits limits, std::shared_ptr<CookieJar> jar,
              std::function<void(Outcome)> done);
    void cancel();

  private:
    // Under the lock. Answers a local response or a failure at once; for a network request
    // it creates the transfer and the caller starts it.
    std::optional<Outcome> start(const TlsTrust& trust, HttpLimits limits, std::shared_ptr<CookieJar> jar,
                                 std::shared_ptr<Transfer>& transfer,
                                 std::shared_ptr<TransferEngine>& engine);

    std::mutex mutex_;
    PreparedRequest prepared_;
    std::weak_ptr<TransferEngine> engine_;
    std::shared_ptr<Transfer> transfer_;
    bool canceled_ = false;
    bool sent_ = false;
};

} // namespace orvane::http
