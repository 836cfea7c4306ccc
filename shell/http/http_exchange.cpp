#include "http/http_exchange.hpp"

#include <optional>

namespace orvane::http {

HttpResponse::HttpResponse(ResponseHead head, std::shared_ptr<ResponseStream> body,
                           std::shared_ptr<Transfer> transfer, std::weak_ptr<TransferEngine> engine)
    : head_(std::move(head)), body_(std::move(body)), transfer_(std::move(transfer)),
      engine_(std::move(engine))
{
}

HttpResponse::~HttpResponse()
{
    if (!transfer_ || body_->ended())
        return;
    if (auto engine = engine_.lock())
        engine->abort(transfer_, "the response was closed");
}

void HttpResponse::cancel()
{
    if (!transfer_ || body_->ended())
        return;
    if (auto engine = engine_.lock())
        engine->abort(transfer_, std::string(request_canceled));
}

HttpRequest::HttpRequest(PreparedRequest prepared, std::weak_ptr<TransferEngine> engine)
    : prepared_(std::move(prepared)), engine_(std::move(engine))
{
}

std::optional<HttpRequest::Outcome> HttpRequest::start(const TlsTrust& trust, HttpLimits limits,
                                                       std::shared_ptr<CookieJar> jar,
                                                       std::shared_ptr<Transfer>& transfer,
                                                       std::shared_ptr<TransferEngine>& engine)
{
    if (auto* local = std::get_if<LocalResponse>(&prepared_)) {
        ResponseHead head{local->status, local->url, local->headers};
        auto body = ResponseStream::complete(head, std::move(local->body));
        return std::make_shared<HttpResponse>(std::move(head), std::move(body), nullptr, engine_);
    }
    engine = engine_.lock();
    if (!engine)
        return fail(ErrorKind::internal, "the HTTP client has stopped");
    auto created =
        Transfer::create(std::get<NetworkRequest>(std::move(prepared_)), trust, limits, std::move(jar));
    if (!created)
        return std::unexpected(created.error());
    transfer = transfer_ = std::move(*created);
    return std::nullopt;
}

void HttpRequest::send(const TlsTrust& trust, HttpLimits limits, std::shared_ptr<CookieJar> jar,
                       std::function<void(Outcome)> done)
{
    // An outcome known before the start is given after the lock: `done` may close this
    // request's handle.
    std::optional<Outcome> at_once;
    std::shared_ptr<Transfer> transfer;
    std::shared_ptr<TransferEngine> engine;
    {
        std::lock_guard lock(mutex_);
        if (canceled_)
            at_once = fail(ErrorKind::io, std::string(request_canceled));
        else if (sent_)
            at_once = fail(ErrorKind::invalid_argument, "the request has been sent already");
        sent_ = true;
        if (!at_once)
            at_once = start(trust, limits, std::move(jar), transfer, engine);
    }
    if (at_once)
        return done(std::move(*at_once));

    // The callback holds the transfer only until the head is there; from then on the
    // response does. The engine is held weakly: a response must not keep it from stopping.
    transfer->stream()->when_head(
        [transfer, engine = engine_, done = std::move(done)](Result<ResponseHead> head) {
            if (!head)
                return done(std::unexpected(std::move(head.error())));
            done(std::make_shared<HttpResponse>(std::move(*head), transfer->stream(), transfer, engine));
        });
    // A cancel that comes before this start is no problem: the engine marks the transfer
    // aborted and never starts it.
    engine->run(std::move(transfer));
}

void HttpRequest::cancel()
{
    std::shared_ptr<Transfer> transfer;
    {
        std::lock_guard lock(mutex_);
        canceled_ = true;
        transfer = transfer_;
    }
    if (transfer)
        if (auto engine = engine_.lock())
            engine->abort(std::move(transfer), std::string(request_canceled));
}

} // namespace orvane::http
