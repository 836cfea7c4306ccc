#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "http/request_plan.hpp"

namespace orvane::http {

// Status line and headers of the final response (after redirects).
struct ResponseHead {
    long status = 0;
    std::string url;
    HeaderList headers;
};

// Hands one response from the thread that receives it to the worker that sends it on to
// the page: first the head, then the body in pieces, then the end or a failure. The
// producer is told to pause while the reader lags far behind, so a slow page never makes
// the shell hold a large body in memory. Any thread.
class ResponseStream {
  public:
    // --- producer ---
    void publish_head(ResponseHead head);
    // False, and the bytes are not taken, while too much is waiting: the producer pauses
    // and is resumed through the drained callback.
    bool offer(std::span<const std::uint8_t> bytes);
    void finish();
    // Ends the stream with an error; no effect once it has ended.
    void fail(std::string message);
    // Runs on the reader's thread, outside the lock, when a paused producer may go on.
    void on_drained(std::function<void()> resume);

    bool has_head() const;
    bool ended() const;
    // Whether the producer is held back until the reader catches up.
    bool producer_paused() const;

    // --- reader; both block until there is something to return ---
    std::expected<ResponseHead, std::string> wait_head();
    // The next bytes (all that are waiting, up to a limit); nullopt at the end of the body.
    std::expected<std::optional<std::vector<std::uint8_t>>, std::string> next();

    // A stream that already holds its whole response.
    static std::shared_ptr<ResponseStream> complete(ResponseHead head, std::vector<std::uint8_t> body);

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<ResponseHead> head_;
    std::deque<std::vector<std::uint8_t>> pieces_;
    std::size_t buffered_ = 0;
    bool finished_ = false;
    std::optional<std::string> error_;
    bool producer_paused_ = false;
    std::function<void()> resume_;
};

} // namespace orvane::http
