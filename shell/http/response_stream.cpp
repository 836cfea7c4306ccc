/*
 * Hands a response from the receiving thread to callbacks, with one mutex over the state and the
 * callbacks run outside it. Producer calls change the state and then notify; registering a
 * callback tries its delivery at once, so either side may come first. Waiting bytes sit in pieces_
 * with their total in buffered_, which governs both the producer's pause and the limit of a whole
 * read. The first finish or failure wins, and a sink hears of it after the pieces still waiting.
 */
#include "http/response_stream.hpp"

namespace orvane::http {

namespace {
// The producer pauses above this many waiting bytes and resumes below half of it, so it
// is running again well before the reader has run dry.
constexpr std::size_t pause_above = 4u << 20;
constexpr std::size_t resume_below = pause_above / 2;
// Waiting pieces are joined into one message of at most this size: fewer, larger messages
// for a fast transfer, while the page still gets the body in steps.
constexpr std::size_t largest_message = 256u << 10;
} // namespace

void ResponseStream::publish_head(ResponseHead head)
{
    {
        std::lock_guard lock(mutex_);
        if (head_ || finished_ || error_)
            return;
        head_ = std::move(head);
    }
    notify();
}

bool ResponseStream::offer(std::span<const std::uint8_t> bytes)
{
    {
        std::lock_guard lock(mutex_);
        // Tested before the new bytes are counted, so the total can pass the mark by one offer:
        // with 4,194,303 bytes waiting another piece is taken, with 4,194,304 it is refused.
        // libcurl presents refused bytes again after the resume, so none are lost.
        if (buffered_ >= pause_above) {
            producer_paused_ = true;
            return false;
        }
        if (bytes.empty())
            return true;
        pieces_.emplace_back(bytes.begin(), bytes.end());
        buffered_ += bytes.size();
    }
    notify();
    return true;
}

void ResponseStream::finish()
{
    {
        std::lock_guard lock(mutex_);
        if (finished_ || error_)
            return;
        finished_ = true;
    }
    notify();
}

void ResponseStream::fail(std::string message)
{
    {
        std::lock_guard lock(mutex_);
        // An abort that arrives after a normal end changes nothing.
        if (finished_ || error_)
            return;
        error_ = Error{ErrorKind::io, std::move(message)};
    }
    notify();
}

void ResponseStream::on_drained(std::function<void()> resume)
{
    std::lock_guard lock(mutex_);
    // TransferEngine::run sets this before it queues the transfer, so it is in place before the
    // first pause.
    resume_ = std::move(resume);
}

bool ResponseStream::ended() const
{
    std::lock_guard lock(mutex_);
    // True once the producer is done, even while unread pieces wait.
    return finished_ || error_;
}

bool ResponseStream::producer_paused() const
{
    std::lock_guard lock(mutex_);
    return producer_paused_;
}

std::vector<std::uint8_t> ResponseStream::take_piece(std::function<void()>& resume)
{
    // The caller has made sure that a piece is waiting. The first one goes out whole whatever its
    // size, and the limit governs just what is joined to it: of three 100 KiB pieces two are
    // joined, as the third would make 300 KiB.
    std::vector<std::uint8_t> bytes = std::move(pieces_.front());
    pieces_.pop_front();
    while (!pieces_.empty() && bytes.size() + pieces_.front().size() <= largest_message) {
        bytes.insert(bytes.end(), pieces_.front().begin(), pieces_.front().end());
        pieces_.pop_front();
    }
    buffered_ -= bytes.size();
    // From exactly 4 MiB read in 256 KiB messages, the eighth leaves 2 MiB, which is not below the
    // mark, and the ninth wakes the producer. The callback is copied because the producer may
    // pause again.
    if (producer_paused_ && buffered_ < resume_below) {
        producer_paused_ = false;
        resume = resume_;
    }
    return bytes;
}

void ResponseStream::when_head(std::function<void(Result<ResponseHead>)> done)
{
    {
        std::lock_guard lock(mutex_);
        head_callback_ = std::move(done);
    }
    deliver_head();
}

void ResponseStream::deliver_to(std::function<void(BodyPiece)> sink)
{
    {
        std::lock_guard lock(mutex_);
        sink_ = std::move(sink);
    }
    deliver_body();
}

void ResponseStream::when_whole(std::size_t limit, std::function<void(WholeBody)> done)
{
    {
        std::lock_guard lock(mutex_);
        whole_limit_ = limit;
        whole_callback_ = std::move(done);
    }
    deliver_whole();
}

void ResponseStream::notify()
{
    // The head goes first so that its reader hears of it before body bytes move. The caller must
    // keep the stream alive throughout, since a callback may drop another owner while later steps
    // still lock the mutex.
    deliver_head();
    deliver_body();
    deliver_whole();
}

void ResponseStream::deliver_head()
{
    std::function<void(Result<ResponseHead>)> done;
    Result<ResponseHead> outcome;
    {
        std::lock_guard lock(mutex_);
        if (!head_callback_ || !(head_ || error_ || finished_))
            return;
        // Taken and cleared under the lock, so two threads arriving together cannot both run it.
        done = std::move(head_callback_);
        head_callback_ = nullptr;
        if (head_)
            outcome = *head_;
        else if (error_)
            outcome = std::unexpected(*error_);
        else
            outcome = orvane::fail(ErrorKind::io, "the response ended before its headers");
    }
    done(std::move(outcome));
}

void ResponseStream::deliver_whole()
{
    std::function<void(WholeBody)> done;
    WholeBody outcome;
    {
        std::lock_guard lock(mutex_);
        if (!whole_callback_)
            return;
        // Size is tested before the end or a failure: with a limit of 10, a finished body of 11
        // bytes gives nullopt and stays queued for deliver_to.
        if (buffered_ > whole_limit_) {
            outcome = std::nullopt;
        } else if (error_) {
            outcome = std::unexpected(*error_);
        } else if (finished_) {
            std::vector<std::uint8_t> body;
            body.reserve(buffered_);
            for (const auto& piece : pieces_)
                body.insert(body.end(), piece.begin(), piece.end());
            pieces_.clear();
            buffered_ = 0;
            outcome = std::move(body);
        } else {
            return;
        }
        done = std::move(whole_callback_);
        whole_callback_ = nullptr;
    }
    // Outside the lock, and nothing of the stream touched afterwards: `done` may hold the
    // stream's last owner.
    done(std::move(outcome));
}

void ResponseStream::deliver_body()
{
    std::unique_lock lock(mutex_);
    if (!sink_ || delivering_)
        return; // the thread that is delivering takes what came meanwhile too
    delivering_ = true;
    for (;;) {
        std::function<void()> resume;
        BodyPiece piece;
        // Waiting bytes come before the error, so what arrived ahead of a failure still reaches
        // the sink.
        if (!pieces_.empty())
            piece = take_piece(resume);
        else if (error_)
            piece = std::unexpected(*error_);
        else if (finished_)
            piece = std::nullopt;
        else
            break;

        if (!piece || !*piece) {
            // The last call. The sink may hold the last owner of this stream: nothing of
            // the stream is touched once it has gone.
            auto sink = std::move(sink_);
            sink_ = nullptr;
            delivering_ = false;
            lock.unlock();
            sink(std::move(piece));
            return;
        }
        {
            // A copy, because sink_ is needed for the next round. The producer is resumed before
            // the sink runs, so it can refill the queue meanwhile.
            auto sink = sink_;
            lock.unlock();
            if (resume)
                resume();
            sink(std::move(piece));
        }
        lock.lock();
    }
    // Cleared under the same lock that found the queue empty, so a piece offered afterwards is
    // delivered by its own notify and none is stranded.
    delivering_ = false;
}

std::shared_ptr<ResponseStream> ResponseStream::complete(ResponseHead head, std::vector<std::uint8_t> body)
{
    auto stream = std::make_shared<ResponseStream>();
    stream->publish_head(std::move(head));
    // Nothing is waiting in a new stream, so a body of whatever size is accepted and the result
    // needs no check.
    stream->offer(body);
    stream->finish();
    return stream;
}

} // namespace orvane::http
