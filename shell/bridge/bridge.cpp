#include "bridge/bridge.hpp"

#include <atomic>

#include "bridge/arguments.hpp"
#include "core/external_address.hpp"
#include "core/log.hpp"

namespace orvane::bridge {

Bridge::Bridge(const PermissionSet& permissions, Executor& main_loop, Executor& workers)
    : permissions_(permissions), main_loop_(main_loop), workers_(workers)
{
}

void Bridge::add(std::string command, RunOn where, Operation operation)
{
    operations_.insert_or_assign(std::move(command), Registered{where, std::move(operation), {}, {}});
}

void Bridge::add_deferred(std::string command, DeferredOperation operation)
{
    operations_.insert_or_assign(std::move(command),
                                 Registered{RunOn::main_loop, {}, std::move(operation), {}});
}

void Bridge::add_async(std::string command, AsyncOperation operation)
{
    operations_.insert_or_assign(std::move(command),
                                 Registered{RunOn::workers, {}, {}, std::move(operation)});
}

bool Bridge::has(std::string_view command) const
{
    return operations_.contains(std::string(command));
}

bool Bridge::is_shell_document(std::string_view url, std::string_view origin)
{
    // The origin must be followed by the path: "tarnwell://localhost.evil/" is not ours.
    return url.size() > origin.size() && url.starts_with(origin) && url[origin.size()] == '/';
}

namespace {

// The answer for an operation that threw, called inside its catch block: arguments that do
// not decode are the page's mistake and get one refusal naming the call; anything else is
// the shell's own failure and is logged.
Answer refusal_of_current_exception(const std::string& command)
{
    try {
        throw;
    } catch (const ArgumentError& error) {
        return refuse(invalid_arguments(command, error.what()));
    } catch (const Json::exception& error) {
        return refuse(invalid_arguments(command, error.what()));
    } catch (const std::exception& error) {
        log::error("{} failed: {}", command, error.what());
        return refuse(command + " failed: " + error.what(), ErrorKind::internal);
    }
}

Answer run_guarded(const Operation& operation, const CallContext& context, const std::string& command)
{
    try {
        return operation(context);
    } catch (const std::exception&) {
        return refusal_of_current_exception(command);
    }
}

// An operation that throws before it has answered is answered with the failure; one that
// throws after answering is only logged, so the page never gets two answers.
void run_deferred_guarded(const DeferredOperation& operation, const CallContext& context, const std::string& command,
                          Reply reply)
{
    auto answered = std::make_shared<bool>(false);
    Reply once = [answered, reply = std::move(reply)](Answer answer) {
        if (*answered)
            return;
        *answered = true;
        reply(std::move(answer));
    };
    try {
        operation(context, once);
    } catch (const std::exception&) {
        once(refusal_of_current_exception(command));
    }
}

} // namespace

void Bridge::run_async(const AsyncOperation& operation, Call call, std::shared_ptr<Page> page, Reply reply)
{
    // The first answer wins, from whichever thread; it reaches `reply` on the main loop.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    AnyThreadReply once = [answered, &main_loop = main_loop_, reply = std::move(reply)](Answer answer) {
        if (answered->exchange(true))
            return;
        main_loop.post([reply, answer = std::move(answer)]() mutable { reply(std::move(answer)); });
    };
    CallContext context{*page, page, app_handles_, call.args};
    try {
        operation(context, once);
    } catch (const std::exception&) {
        once(refusal_of_current_exception(call.command));
    }
}

void Bridge::call(Call call, std::shared_ptr<Page> page, Reply reply)
{
    const std::string& command = call.command;
    // Both checks come first: a page that is not the shell's own gets nothing at all.
    if (!is_shell_document(call.document_url, page->origin()) ||
        !permissions_.allows(page->window_label(), command)) {
        log::warn("refused {} from {}", command, loggable_address(call.document_url));
        reply(refuse(command + " not allowed on window " + page->window_label(), ErrorKind::denied));
        return;
    }
    auto found = operations_.find(command);
    if (found == operations_.end()) {
        reply(refuse(command + " is not available in this program", ErrorKind::not_found));
        return;
    }
    if (!call.args.is_object())
        call.args = Json::object();

    const Registered& registered = found->second;
    if (registered.deferred) {
        CallContext context{*page, page, app_handles_, call.args};
        run_deferred_guarded(registered.deferred, context, command, std::move(reply));
        return;
    }
    if (registered.async) {
        workers_.post([this, operation = registered.async, call = std::move(call), page = std::move(page),
                       reply = std::move(reply)]() mutable {
            run_async(operation, std::move(call), std::move(page), std::move(reply));
        });
        return;
    }
    if (registered.where == RunOn::main_loop) {
        CallContext context{*page, page, app_handles_, call.args};
        reply(run_guarded(registered.operation, context, command));
        return;
    }
    workers_.post([this, operation = registered.operation, call = std::move(call), page = std::move(page),
                   reply = std::move(reply)]() mutable {
        CallContext context{*page, page, app_handles_, call.args};
        auto result = run_guarded(operation, context, call.command);
        main_loop_.post([reply = std::move(reply), result = std::move(result)]() mutable {
            reply(std::move(result));
        });
    });
}

} // namespace orvane::bridge
