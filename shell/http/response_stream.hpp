#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "http/request_plan.hpp"

namespace orvane::http {

// Status line and headers of the final response (after redirects).
struct ResponseHead {
    long status = 0;
    std::string url;
    HeaderList headers;
};

// What a stream's body holds next: bytes, the end (nullopt) or the failure that ended it.
using BodyPiece = Result<std::optional<std::vector<std::uint8_t>>>;

// A body asked for whole: its bytes, nullopt for one larger than asked for (still in the
// stream, for a reader), or the failure that ended it.
using WholeBody = Result<std::optional<std::vector<std::uint8_t>>>;

// Hands one response from the thread that receives it to whoever passes it on to the page:
// first the head, then the body in pieces, then the end or a failure. The reader is called
// with them as they come (when_head, deliver_to), so that nobody holds a thread while the
// network is quiet. The producer is told to pause while unread bytes pile up, so a page
// that has not asked for the body yet never makes the shell hold a large body in memory.
// Any thread.
class ResponseStream {
  public:
    // --- producer ---
    void publish_head(ResponseHead head);
    // False, and the bytes are not taken, while too much is waiting: the producer pauses
    // and is resumed through the drained callback.
    bool offer(std::span<const std::uint8_t> bytes);
    void finish();
    // Ends the stream with a failure of the transfer; no effect once it has ended.
    void fail(std::string message);
    // Runs on the reader's thread, outside the lock, when a paused producer may go on.
    void on_drained(std::function<void()> resume);

    bool ended() const;
    // Whether the producer is held back until the reader catches up.
    bool producer_paused() const;

    // --- reader; the calls run on the calling thread for what is known already, later on
    // the producer's thread, outside the lock ---
    // Runs `done` once: with the head, or with the failure that ended the stream before it.
    void when_head(std::function<void(Result<ResponseHead>)> done);
    // Hands every piece of the body to `sink`, in order, then the end or the failure, after
    // which the stream lets go of `sink`. One sink per stream.
    void deliver_to(std::function<void(BodyPiece)> sink);
    // Runs `done` once: with the whole body once it has ended, if it is no larger than
    // `limit` bytes (the bytes are taken); with nullopt as soon as more than `limit` bytes
    // wait (nothing is taken: deliver_to then hands on the body from its first byte); or
    // with the failure that ended the stream first. Instead of deliver_to, not beside it.
    void when_whole(std::size_t limit, std::function<void(WholeBody)> done);

    // A stream that already holds its whole response.
    static std::shared_ptr<ResponseStream> complete(ResponseHead head, std::vector<std::uint8_t> body);

  private:
    // Called after every change; passes on what waits to the head callback and the sink.
    void notify();
    void deliver_head();
    void deliver_body();
    void deliver_whole();
    // Under the lock: the next piece of at most `largest_message` bytes; wakes a paused
    // producer through `resume` when enough has been read.
    std::vector<std::uint8_t> take_piece(std::function<void()>& resume);

    mutable std::mutex mutex_;
    std::optional<ResponseHead> head_;
    std::deque<std::vector<std::uint8_t>> pieces_;
    std::size_t buffered_ = 0;
    bool finished_ = false;
    std::optional<Error> error_;
    bool producer_paused_ = false;
    std::function<void()> resume_;
    std::function<void(Result<ResponseHead>)> head_callback_;
    std::function<void(BodyPiece)> sink_;
    std::function<void(WholeBody)> whole_callback_;
    std::size_t whole_limit_ = 0;
    bool delivering_ = false; // one thread at a time calls the sink, so pieces stay in order
};

} // namespace orvane::http
