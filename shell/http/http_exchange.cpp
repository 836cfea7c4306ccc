#include "http/http_exchange.hpp"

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

HttpRequest::HttpRequest(PreparedRequest prepared, std::weak_ptr<TransferEngine> engine)
    : prepared_(std::move(prepared)), engine_(std::move(engine))
{
}

std::expected<std::shared_ptr<HttpResponse>, std::string> HttpRequest::send(const TlsTrust& trust,
                                                                            std::shared_ptr<CookieJar> jar)
{
    std::shared_ptr<Transfer> transfer;
    {
        std::lock_guard lock(mutex_);
        if (canceled_)
            return std::unexpected(std::string(request_canceled));
        if (sent_)
            return std::unexpected(std::string("the request has been sent already"));
        sent_ = true;

        if (auto* local = std::get_if<LocalResponse>(&prepared_)) {
            ResponseHead head{local->status, local->url, local->headers};
            auto body = ResponseStream::complete(head, std::move(local->body));
            return std::make_shared<HttpResponse>(std::move(head), std::move(body), nullptr, engine_);
        }

        auto engine = engine_.lock();
        if (!engine)
            return std::unexpected(std::string("the HTTP client has stopped"));
        auto created =
            Transfer::create(std::get<NetworkRequest>(std::move(prepared_)), trust, std::move(jar));
        if (!created)
            return std::unexpected(created.error().message);
        transfer = transfer_ = std::move(*created);
        // Under the lock: a cancel from now on finds the transfer and reaches the engine
        // after this start.
        engine->run(transfer);
    }

    auto head = transfer->stream()->wait_head();
    if (!head)
        return std::unexpected(head.error());
    return std::make_shared<HttpResponse>(std::move(*head), transfer->stream(), transfer, engine_);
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
